# Turns one scdoc page into a man page and its gzip-compressed form, the one installed.
# Run with cmake -DSCDOC=... -DGZIP=... -DINPUT=page.scd -DOUTPUT=page.1 -P this file;
# -DOPTION_LIST=file puts that file's text in place of the page's "%OPTION LIST%" line.
#
# The page asks for no hyphenation and no breaks after a hyphen once .TH has set up the
# man macros (which turn hyphenation back on), so that option names such as
# --list-drives are never split across lines.
set(source "${INPUT}")
if(OPTION_LIST)
  file(READ "${INPUT}" text)
  file(READ "${OPTION_LIST}" options)
  string(FIND "${text}" "\n%OPTION LIST%\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${INPUT} has no %OPTION LIST% line")
  endif()
  string(REPLACE "\n%OPTION LIST%\n" "\n${options}" text "${text}")
  set(source "${OUTPUT}.whole.scd")
  file(WRITE "${source}" "${text}")
endif()
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${source}" OUTPUT_VARIABLE page
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${INPUT}: ${error}")
endif()
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.nh\n.if \\\\n(.g .cflags 0 -\n" page "${page}")
if(NOT page MATCHES "\n\\.TH [^\n]*\n\\.nh\n")
  message(FATAL_ERROR "${INPUT} gave a page without a .TH line")
endif()
file(WRITE "${OUTPUT}" "${page}")
# -n: no name or time stamp in the compressed file.
execute_process(COMMAND "${GZIP}" -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
