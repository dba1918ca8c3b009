#!/usr/bin/env bash
# Configures (once) and builds one build tree. Usage: tools/build.sh [--asan] [ninja targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build"
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--asan" ]; then
  shift
  dir="$root/build-asan"
  args=(-DCMAKE_BUILD_TYPE=Debug -DPP_SANITIZE=ON)
fi
[ -n "${PP_BUILD_DIR:-}" ] && dir="$PP_BUILD_DIR"
# Rebuilds across several checkouts of the same sources share a compiler cache when there is one.
command -v ccache >/dev/null && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
jobs=${PP_JOBS:-$(nproc)}
cmake --build "$dir" -j "$jobs" -- "$@"
echo "$dir"
