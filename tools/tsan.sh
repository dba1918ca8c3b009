#!/usr/bin/env bash
# Builds the tests whose code runs worker threads (web requests, downloads and the job
# worker of framework_runtime; the ad network and the analytics sender of sdk; the engine
# log fed from several threads and the settings store's backup writer) as one
# program under ThreadSanitizer in build-tsan/ (cmake/tsan.cmake) and runs it; any
# reported race fails the run.
# PP_BUILD_DIR picks the tree, PP_JOBS the parallel build jobs; PP_CI=1: line tables only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${PP_BUILD_DIR:-$root/build-tsan}
if [ ! -f "$dir/build.ninja" ]; then
  # Debug: the quickest to build, and these tests wait on sockets more than they compute.
  ci_flags=()
  [ "${PP_CI:-0}" = 1 ] && ci_flags=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPP_TSAN=ON "${ci_flags[@]}" >/dev/null
fi
cmake --build "$dir" -j "${PP_JOBS:-$(nproc)}" -- tsan_tests
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# die_after_fork=0: some tests fork a child that runs the code under test with threads.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 die_after_fork=0}
cd "$dir"
./tsan_tests --gtest_brief=1
