# Precompiled headers of the sanitizer trees: the heavy headers nearly every source includes
# (the standard library, GLM, nlohmann-json and the engine's core headers over them;
# GoogleTest for the tests) are parsed once per tree instead of once per unity batch.
#
# A precompiled header only serves sources compiled with the flags it was built with (GCC
# quietly parses the headers again otherwise, and warns through -Winvalid-pch), so there is
# one per family of flags, each built by a target of its own that the others reuse:
#   pp_pch_lib   the libraries, the program and the tools;
#   pp_pch_test  the test programs (their own optimisation level, GLM forced inline).
#
# Not in the normal tree: there GCC 12 takes the standard headers read from a precompiled
# header for our own code and reports its false -Warray-bounds inside std::string at our
# call sites (the sanitizer trees show none). Nor in the fuzz tree (clang), whose few
# libraries gain little.
if(NOT (PP_SANITIZE OR PP_TSAN))
  function(pp_use_pch target family)
  endfunction()
  return()
endif()

# Used by SDL's compile flags; defined everywhere so that every source sees one set of macros
# (glibc takes it as POSIX 1995, which the default _GNU_SOURCE already exceeds).
add_compile_definitions(_REENTRANT)

set(pp_pch_lib_headers
    <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
    <string_view> <thread> <unordered_map> <utility> <vector>
    <nlohmann/json.hpp> <glm/gtc/matrix_transform.hpp>
    [["engine/core/math.h"]] [["engine/core/json_value.h"]] [["engine/core/log.h"]]
    [["engine/core/assets.h"]] [["engine/core/component.h"]] [["engine/core/node.h"]]
    [["engine/core/templates.h"]] [["engine/core/world.h"]])

file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/pp_pch_host.cpp
     CONTENT "// Builds the precompiled header of its target.\n")

# pp_pch_host(NAME LIBS...): the target that builds one family's precompiled header.
function(pp_pch_host name)
  add_library(${name} OBJECT ${PROJECT_BINARY_DIR}/pp_pch_host.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
endfunction()

pp_pch_host(pp_pch_lib pp::glm pp::json)
target_precompile_headers(pp_pch_lib PRIVATE ${pp_pch_lib_headers})

pp_pch_host(pp_pch_test pp::glm pp::json GTest::gtest)
pp_test_flags(pp_pch_test)
target_precompile_headers(pp_pch_test PRIVATE ${pp_pch_lib_headers} <gtest/gtest.h>)

# pp_use_pch(TARGET lib|test): TARGET's sources start from its family's precompiled header.
function(pp_use_pch target family)
  target_precompile_headers(${target} REUSE_FROM pp_pch_${family})
endfunction()
