# The Debian package's copyright file, in Debian's machine-readable format, from the
# project's LICENSE: its "Copyright (c) YEAR HOLDER" line gives the Copyright field and
# the text after that line the licence, which Debian's format calls Expat (the MIT
# licence in the words LICENSE uses).
function(kestrix_write_debian_copyright license_file out_file)
  file(READ "${license_file}" license)
  if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(.+)$")
    message(FATAL_ERROR "${license_file} has no \"Copyright (c) YEAR HOLDER\" line before its text")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" text)
  # A field's continuation lines start with a space, and an empty line is a lone ".".
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  file(WRITE "${out_file}"
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: Kestrix\n"
       "\n"
       "Files: *\n"
       "Copyright: ${holder}\n"
       "License: Expat\n"
       " ${text}\n")
endfunction()
