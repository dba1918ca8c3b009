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
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
jobs=${PP_JOBS:-$(nproc)}
cmake --build "$dir" -j "$jobs" -- "$@"
echo "$dir"
