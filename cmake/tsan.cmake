# The ThreadSanitizer program (configure with -DPP_TSAN=ON; tools/tsan.sh builds and runs
# it): the tests whose code runs worker threads, the engine log fed from several threads,
# the settings store's backup writer, the web requests, downloads and job worker of
# framework_runtime and the ad network and analytics sender of sdk, in one program, so
# that a TSan build compiles no other test.
set(pp_tsan_tests
    tests/engine_core/log_test.cpp tests/framework_core/setting_backup_test.cpp
    tests/framework_runtime/web_request_test.cpp tests/framework_runtime/download_test.cpp
    tests/framework_runtime/job_worker_test.cpp tests/sdk/ad_network_test.cpp
    tests/sdk/event_journal_test.cpp tests/support/test_environment.cpp)
list(TRANSFORM pp_tsan_tests PREPEND ${PROJECT_SOURCE_DIR}/)
add_executable(tsan_tests EXCLUDE_FROM_ALL ${pp_tsan_tests})
target_link_libraries(tsan_tests PRIVATE sdk pp::httplib GTest::gtest GTest::gmock GTest::gtest_main)
target_include_directories(tsan_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_compile_options(tsan_tests PRIVATE -O0)
set_target_properties(tsan_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
