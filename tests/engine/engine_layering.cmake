# Fails when a source or header of the engine sees a header of main/settings, directly
# or through the headers it includes: the engine is handed the machine description and
# never reads the settings store. Every file is run through the compiler's dependency
# listing (-MM), so what is checked is what the compiler would include.
#   cmake -DCOMPILER=c++ -DROOT=<source tree> -DGENERATED=<build>/generated
#         -DSCAN=<directory to check> -P engine_layering.cmake
foreach(var COMPILER ROOT GENERATED SCAN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "engine_layering: ${var} is not set")
  endif()
endforeach()

file(GLOB files "${SCAN}/*.cpp" "${SCAN}/*.h")
if(NOT files)
  message(FATAL_ERROR "engine_layering: no sources in ${SCAN}")
endif()

set(offenders "")
foreach(file IN LISTS files)
  execute_process(
    COMMAND "${COMPILER}" -std=c++20 -x c++ -MM -MG -I "${ROOT}" -I "${GENERATED}" "${file}"
    OUTPUT_VARIABLE deps
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "engine_layering: the compiler could not list what ${file} includes:\n${errors}")
  endif()
  string(REPLACE "\\\n" " " deps "${deps}")
  string(REGEX MATCHALL "[^ \t\n]*main/settings/[^ \t\n]*" seen "${deps}")
  foreach(header IN LISTS seen)
    file(RELATIVE_PATH name "${ROOT}" "${file}")
    string(APPEND offenders "\n  ${name} includes ${header}")
  endforeach()
endforeach()

if(offenders)
  message(FATAL_ERROR "the engine must not include settings headers:${offenders}")
endif()
list(LENGTH files count)
message(STATUS "engine_layering: ${count} files of ${SCAN} include no settings header")
