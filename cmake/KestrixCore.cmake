# The non-GUI core shared by every program: the platform layer, the engine, the CPU
# kernels, the disk test and the settings store. Test builds compile it a second time
# with fault injection, which the programs never carry.
set(KESTRIX_CORE_SOURCES
  platform/beep.cpp
  platform/drives.cpp
  platform/fault_injection.cpp
  platform/child_process.cpp
  platform/file_replace.cpp
  platform/local_pipe.cpp
  platform/message_sink.cpp
  platform/processor_info.cpp
  platform/runtime_directory.cpp
  platform/scratch_file.cpp
  platform/signal_cleanup.cpp
  platform/settings_store.cpp
  platform/settings_text.cpp
  platform/system_description.cpp
  platform/terminal.cpp
  platform/shared_library.cpp
  platform/single_instance.cpp
  platform/finish_latch.cpp
  platform/host_name.cpp
  platform/plain_thread.cpp
  platform/thread_guard.cpp
  platform/threads.cpp
  platform/tick_clock.cpp
  platform/work_memory.cpp
  main/engine/confidence.cpp
  main/engine/harness.cpp
  main/engine/pass_frame.cpp
  main/engine/processor_detection.cpp
  main/engine/progress.cpp
  main/engine/random_sequence.cpp
  main/engine/report_lines.cpp
  main/engine/result_file.cpp
  main/engine/results_text.cpp
  main/engine/run_figures.cpp
  main/engine/run_mode.cpp
  main/engine/run_results.cpp
  main/engine/suite_runner.cpp
  main/engine/support.cpp
  main/engine/test_records.cpp
  main/disk/disk_figures.cpp
  main/disk/disk_test.cpp
  main/disk/drive_table.cpp
  main/videolink/video_branch.cpp
  main/videolink/video_exchange.cpp
  main/videolink/video_results.cpp
  main/mail/address_book.cpp
  main/mail/mail_body.cpp
  main/mail/smtp_client.cpp
  main/mail/smtp_text.cpp
  main/mail/socket_fault_text.cpp
  main/settings/detected_description.cpp
  main/settings/machine_description.cpp
  main/settings/preferences.cpp
)
list(TRANSFORM KESTRIX_CORE_SOURCES PREPEND "${PROJECT_SOURCE_DIR}/")
# Every CPU test is one source under main/kernels/; adding a kernel adds a file.
file(GLOB KESTRIX_KERNEL_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/main/kernels/*.cpp")
list(APPEND KESTRIX_CORE_SOURCES ${KESTRIX_KERNEL_SOURCES})

# The version text and the desktop id as headers of the build tree (main/resources/).
configure_file("${PROJECT_SOURCE_DIR}/main/resources/program_version.h.in"
               "${PROJECT_BINARY_DIR}/generated/main/resources/program_version.h" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/main/resources/application_id.h.in"
               "${PROJECT_BINARY_DIR}/generated/main/resources/application_id.h" @ONLY)

function(kestrix_core name)
  cmake_parse_arguments(ARG "FAULT_INJECTION" "" "" ${ARGN})
  add_library(${name} STATIC ${KESTRIX_CORE_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Network Threads::Threads ${CMAKE_DL_LIBS})
  if(ARG_FAULT_INJECTION)
    target_compile_definitions(${name} PUBLIC KESTRIX_FAULT_INJECTION=1)
  endif()
endfunction()
