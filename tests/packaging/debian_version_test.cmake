# The Debian version made from the program's version text, for a table of texts; run
# with cmake -P.
include("${CMAKE_CURRENT_LIST_DIR}/../../packaging/debian_version.cmake")

set(cases
  "1.0 beta 3=1.0~beta3"
  "1.0=1.0"
  "2.10.1=2.10.1"
  "1.0 Beta 12=1.0~beta12"
  "2.0 rc 1=2.0~rc1"
  "1.1 alpha=1.1~alpha")
set(failures 0)
foreach(case ${cases})
  string(REPLACE "=" ";" parts "${case}")
  list(GET parts 0 text)
  list(GET parts 1 expected)
  kestrix_debian_version("${text}" got)
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "\"${text}\" gave \"${got}\", not \"${expected}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# A text of another form is refused, not turned into a version dpkg would misorder.
foreach(text "beta 3" "1.0-beta-3" "" "1.0 beta 3 extra")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DTEXT=${text}"
                          -P "${CMAKE_CURRENT_LIST_DIR}/debian_version_one.cmake"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    message(SEND_ERROR "\"${text}\" was taken as a version text")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
# The releases in the order they follow each other get versions dpkg orders the same way.
find_program(DPKG dpkg REQUIRED)
set(previous "")
foreach(text "1.0 alpha 1" "1.0 beta 2" "1.0 beta 3" "1.0 beta 12" "1.0 rc 1" "1.0" "1.0.1" "1.1 beta 1")
  kestrix_debian_version("${text}" version)
  if(previous)
    execute_process(COMMAND "${DPKG}" --compare-versions "${previous}" lt "${version}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(SEND_ERROR "dpkg does not order ${previous} before ${version}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
  set(previous "${version}")
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} version texts went wrong")
endif()
