# Run by cpack before it packs the staged files (CPACK_PRE_BUILD_SCRIPTS): strips every
# ELF file as Debian's packages are stripped, of its symbols and debugging sections and
# of the .comment and .note sections, which the programs never read.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file ${staged})
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_KESTRIX_STRIP}" --strip-unneeded --remove-section=.comment
                          --remove-section=.note "${file}"
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip failed on ${file}: ${error}")
  endif()
endforeach()
