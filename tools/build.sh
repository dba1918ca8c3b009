#!/usr/bin/env bash
# Configures (once) and builds one build tree. Usage: tools/build.sh [--asan] [ninja targets...]
# PP_BUILD_DIR picks the tree, PP_JOBS the parallel jobs; PP_CI=1 (set by .ci/run) keeps only
# line tables as debug information, which is all a sanitizer report or a crash trace needs,
# and compiles in unity batches of 32 files: the templates each batch instantiates anew (json,
# the containers) are compiled a quarter as often. (Each CI tree is built once; by hand, a
# batch of 8 rebuilds faster after a one-file change.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build"
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
ci_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
          -DPP_UNITY_BATCH=32)
if [ "${1:-}" = "--asan" ]; then
  shift
  dir="$root/build-asan"
  args=(-DCMAKE_BUILD_TYPE=Debug -DPP_SANITIZE=ON)
  ci_flags=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DPP_UNITY_BATCH=32)
fi
[ -n "${PP_BUILD_DIR:-}" ] && dir="$PP_BUILD_DIR"
[ "${PP_CI:-0}" = 1 ] && args+=("${ci_flags[@]}")
# Rebuilds across several checkouts of the same sources share a compiler cache when there is one.
command -v ccache >/dev/null && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
jobs=${PP_JOBS:-$(nproc)}
cmake --build "$dir" -j "$jobs" -- "$@"
echo "$dir"
