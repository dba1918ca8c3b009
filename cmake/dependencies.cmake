# Every outside library comes from a Debian 12 package (tools/deps.sh installs them).
# Each is wrapped in an imported target pp::NAME so modules name what they use.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(nlohmann_json REQUIRED)

function(pp_pkg target)
  pkg_check_modules(${target}_PC REQUIRED IMPORTED_TARGET ${ARGN})
  add_library(pp::${target} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(pp::${target} INTERFACE PkgConfig::${target}_PC)
endfunction()

pp_pkg(sdl2 sdl2)
pp_pkg(sdl2_ttf SDL2_ttf)
pp_pkg(gles glesv2 egl)
pp_pkg(bullet bullet)
pp_pkg(sqlite sqlite3)
# libcurl: its header only. The library is opened at the first web transfer
# (src/framework/runtime/curl_library.h), so its thirty-odd libraries stay off the start.
pkg_check_modules(curl_PC REQUIRED libcurl)
add_library(pp::curl INTERFACE IMPORTED GLOBAL)
target_include_directories(pp::curl INTERFACE ${curl_PC_INCLUDE_DIRS})
target_link_libraries(pp::curl INTERFACE ${CMAKE_DL_LIBS})
pp_pkg(zlib zlib)
pp_pkg(stb stb)
pp_pkg(glm glm)
pp_pkg(imgui imgui)
# The test HTTP server (tests/support/test_http_server.h); its header calls OpenSSL itself.
pp_pkg(httplib cpp-httplib openssl)
# Debian's libimgui.a carries the backends: the SDL2 one needs SDL2, the OpenGL3 one loads
# its GL functions with dlopen.
target_link_libraries(pp::imgui INTERFACE pp::sdl2 ${CMAKE_DL_LIBS})

add_library(pp::json INTERFACE IMPORTED GLOBAL)
target_link_libraries(pp::json INTERFACE nlohmann_json::nlohmann_json)
# GLM: degrees everywhere in our API, radians inside; experimental quaternion helpers.
target_compile_definitions(pp::glm INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
# tinygltf: header only as we use it (src/engine/render/tiny_gltf.cpp compiles its code);
# Debian's header includes <nlohmann/json.hpp>, and its images go to stb through our code.
find_path(TINYGLTF_INCLUDE_DIR tiny_gltf.h REQUIRED)
add_library(pp::tinygltf INTERFACE IMPORTED GLOBAL)
target_include_directories(pp::tinygltf INTERFACE ${TINYGLTF_INCLUDE_DIR})
target_link_libraries(pp::tinygltf INTERFACE pp::json)
