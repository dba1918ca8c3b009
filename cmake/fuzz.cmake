# Fuzz targets (configure with -DPP_FUZZ=ON and clang; tools/fuzz.sh builds and runs them).
# fuzz/NAME.cpp becomes fuzz_NAME, linked with libFuzzer. A target links the few libraries
# its parser needs; a game parser compiles its own game sources, and the linker drops what
# the parser does not reach, so a fuzz build never builds the whole game.
set(PP_FUZZ_TARGETS "" CACHE INTERNAL "")
function(pp_fuzz_target name)
  cmake_parse_arguments(F "" "" "LIBS;SOURCES" ${ARGN})
  list(TRANSFORM F_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
  add_executable(fuzz_${name} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/fuzz/${name}.cpp
                 ${PROJECT_SOURCE_DIR}/fuzz/fuzz_main.cpp ${F_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  # lld: GNU ld keeps the sections of unreached functions that the coverage refers to.
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer -fuse-ld=lld -Wl,--gc-sections)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  set(PP_FUZZ_TARGETS ${PP_FUZZ_TARGETS} ${name} CACHE INTERNAL "")
endfunction()

set(pp_table_sources src/game/data/car_table.cpp src/game/data/level_table.cpp
    src/game/data/color_table.cpp src/game/data/ui_table.cpp src/game/data/data_row_reader.cpp
    src/game/data/data_table_extension.cpp)
pp_fuzz_target(config LIBS framework_core)
pp_fuzz_target(data_table_text LIBS framework_core SOURCES ${pp_table_sources})
pp_fuzz_target(data_table_binary LIBS framework_core SOURCES ${pp_table_sources})
pp_fuzz_target(dictionary LIBS framework_core SOURCES src/game/core/json_localization_helper.cpp)
pp_fuzz_target(templates LIBS engine_core SOURCES src/framework/runtime/group_list.cpp)
pp_fuzz_target(player_data LIBS framework_core SOURCES src/game/core/user_data_text.cpp)
pp_fuzz_target(version_list LIBS engine_core pp::zlib SOURCES src/framework/runtime/version_list.cpp)
pp_fuzz_target(version_file LIBS engine_core pp::json SOURCES src/game/flow/version_info.cpp)
# The model parser's own files only: the rest of the renderer (drawing, GL) is no part of it.
pp_fuzz_target(gltf LIBS engine_core pp::stb pp::tinygltf
               SOURCES src/engine/render/model.cpp src/engine/render/mesh.cpp
                       src/engine/render/material.cpp src/engine/render/texture.cpp
                       src/engine/render/tiny_gltf.cpp)
pp_fuzz_target(wav LIBS engine_audio)

# The list tools/fuzz.sh runs for "all".
file(WRITE ${PROJECT_BINARY_DIR}/fuzz_targets.txt "${PP_FUZZ_TARGETS}\n")
