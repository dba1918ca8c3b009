# pp_module(NAME DIR DEPS ...): a library of every .cpp below DIR (an interface library
# while it has none yet), includes rooted at src/, and a test executable NAME_tests of
# every .cpp below tests/NAME, registered with CTest.
#
# GL marks modules whose tests open GL contexts (see tests/support/test_environment.cpp).
function(pp_module name dir)
  cmake_parse_arguments(M "GL" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${M_DEPS} Threads::Threads)
    pp_use_pch(${name} lib)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS} Threads::Threads)
  endif()

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name})
    pp_test_program(${name}_tests "${M_GL}")
  endif()
endfunction()

# pp_test_program(TARGET GL): what every test program links: GoogleTest with its main and
# tests/support (drivers and sanitizer settings; GL: the program opens GL contexts).
function(pp_test_program target gl)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  if(gl)
    target_compile_definitions(${target} PRIVATE PP_TESTS_OPEN_GL)
  endif()
  pp_test_flags(${target})
  pp_use_pch(${target} test)
  include(GoogleTest)
  gtest_discover_tests(${target} WORKING_DIRECTORY ${PROJECT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endfunction()

# pp_test_flags(TARGET): how test sources compile (also the tests' precompiled header).
function(pp_test_flags target)
  # Test sources are many and heavy with GoogleTest's templates: they build at -O1, which
  # costs no more than -O0 and gives less code. Not -O0: the inline templates the tests share
  # with the code under test (containers, json) are linked once, from the first object that
  # has them, a test's; at -O0 the game's hot loops would run those copies. Under the
  # sanitizers -O1 doubles a test file's compile time, so there they stay at -O0.
  if(PP_SANITIZE OR PP_TSAN)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE -O1)
  endif()
  # GLM's functions are inline templates: an -O0 test source would emit its own unoptimised
  # copies, and the linker may keep those for the optimised code under test too (the engine's
  # matrix products then run several times slower in every test). Forced inline, test
  # sources emit none.
  target_compile_definitions(${target} PRIVATE GLM_FORCE_INLINE)
endfunction()

# The built assets: the content folder (its Fonts/ are the game's fonts). build/fonts gets
# Debian's whole fonts for the content tools (tools/art, tools/make_fonts.py's sources);
# the game does not read them.
function(pp_built_assets)
  set(out ${PROJECT_BINARY_DIR}/assets)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR})
  if(NOT EXISTS ${out})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/assets ${out} SYMBOLIC)
  endif()
  set(fonts ${PROJECT_BINARY_DIR}/fonts)
  file(MAKE_DIRECTORY ${fonts})
  foreach(f /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf
            /usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf
            /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
    if(EXISTS ${f})
      file(COPY ${f} DESTINATION ${fonts})
    endif()
  endforeach()
endfunction()

# Every bench/*.cpp is a Google Benchmark executable linking the whole game. Sanitizer
# builds leave them out of the default build (their figures mean nothing there).
function(pp_benchmarks)
  file(GLOB benches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
  foreach(b ${benches})
    get_filename_component(n ${b} NAME_WE)
    if(PP_SANITIZE)
      add_executable(bench_${n} EXCLUDE_FROM_ALL ${b})
    else()
      add_executable(bench_${n} ${b})
    endif()
    target_link_libraries(bench_${n} PRIVATE game engine_sdl benchmark::benchmark benchmark::benchmark_main)
    # tests/ for the fixtures a benchmark shares with the tests (tests/support/).
    target_include_directories(bench_${n} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    pp_use_pch(bench_${n} lib)
  endforeach()
  # The start-up benchmark's yardstick: a bare SDL + EGL program (bench/bare/).
  if(TARGET bench_startup)
    add_executable(bare_sdl_egl bench/bare/bare_sdl_egl.cpp)
    target_link_libraries(bare_sdl_egl PRIVATE pp::sdl2 pp::gles)
    set_target_properties(bare_sdl_egl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
    add_dependencies(bench_startup bare_sdl_egl parkpilot)
  endif()
endfunction()
