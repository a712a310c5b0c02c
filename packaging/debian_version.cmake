# The Debian package version from the program's version text: "1.0" stays "1.0", a
# pre-release "1.0 beta 3" becomes "1.0~beta3", which Debian orders before "1.0" (and
# after "1.0~beta2"), as the releases follow each other.
function(kestrix_debian_version text out_var)
  string(TOLOWER "${text}" lowered)
  if(lowered MATCHES "^([0-9]+(\\.[0-9]+)*)$")
    set(version "${CMAKE_MATCH_1}")
  elseif(lowered MATCHES "^([0-9]+(\\.[0-9]+)*) +([a-z]+) *([0-9]*)$")
    set(version "${CMAKE_MATCH_1}~${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
  else()
    message(FATAL_ERROR "The version text \"${text}\" is neither \"N.N\" nor \"N.N word N\"")
  endif()
  set(${out_var} "${version}" PARENT_SCOPE)
endfunction()
