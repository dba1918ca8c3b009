# The ThreadSanitizer program (configure with -DPP_TSAN=ON; tools/tsan.sh builds and runs
# it): every test whose code under test starts threads or is fed from them, in one program,
# so that a TSan build compiles the libraries once and no other test.
set(pp_tsan_tests
    # the engine log fed from several threads; the SDL audio thread running our mixer
    tests/engine_core/log_test.cpp tests/engine_audio/sdl_audio_test.cpp
    # events fired from workers; the settings store's backup writer at every open
    tests/framework_core/event_test.cpp tests/framework_core/setting_backup_test.cpp
    tests/framework_core/setting_store_test.cpp
    # the job worker of web requests, downloads and the resource update
    tests/framework_runtime/web_request_test.cpp tests/framework_runtime/download_test.cpp
    tests/framework_runtime/job_worker_test.cpp tests/framework_runtime/resource_update_test.cpp
    # the ad network's and the analytics sender's threads
    tests/sdk/ad_network_test.cpp tests/sdk/event_journal_test.cpp
    # the game over them: the player's store (backup writer, exit step, log sinks from
    # workers), the service root's web loads, the ads gateway fed by the ad network's thread
    tests/game/user_data_test.cpp tests/game/gf_test.cpp tests/game/ad_component_test.cpp
    # the program's flows through its sessions (ads from the ad network's worker, the store's
    # backup writer) and the launch's resource update against a server
    tests/app/flow_test.cpp tests/app/launch_update_test.cpp
    tests/app/level_select_flow_test.cpp tests/app/scenario_test.cpp
    tests/app/settings_flow_test.cpp tests/app/shop_flow_test.cpp
    tests/support/test_environment.cpp)
list(TRANSFORM pp_tsan_tests PREPEND ${PROJECT_SOURCE_DIR}/)
# Batched per test folder, as the test programs of the normal build are: file-local names
# are unique within a folder, not across folders.
foreach(src ${pp_tsan_tests})
  get_filename_component(folder ${src} DIRECTORY)
  get_filename_component(group ${folder} NAME)
  set_source_files_properties(${src} PROPERTIES UNITY_GROUP tsan_${group})
endforeach()
add_executable(tsan_tests EXCLUDE_FROM_ALL ${pp_tsan_tests})
target_link_libraries(tsan_tests PRIVATE app_lib update_pack pp::httplib GTest::gtest GTest::gmock
                                         GTest::gtest_main)
target_include_directories(tsan_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
pp_test_flags(tsan_tests)
pp_use_pch(tsan_tests test)
set_target_properties(tsan_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
                                            UNITY_BUILD_MODE GROUP)
