#!/usr/bin/env bash
# Builds the tests whose code runs worker threads (web requests, downloads and the job
# worker of framework_runtime; the ad network and the analytics sender of sdk) as one
# program under ThreadSanitizer in build-tsan/ (cmake/tsan.cmake) and runs it; any
# reported race fails the run.
# PP_BUILD_DIR picks the tree, PP_JOBS the parallel build jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${PP_BUILD_DIR:-$root/build-tsan}
if [ ! -f "$dir/build.ninja" ]; then
  # Debug: the quickest to build, and these tests wait on sockets more than they compute.
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPP_TSAN=ON >/dev/null
fi
cmake --build "$dir" -j "${PP_JOBS:-$(nproc)}" -- tsan_tests
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# die_after_fork=0: some tests fork a child that runs the code under test with threads.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 die_after_fork=0}
cd "$dir"
./tsan_tests --gtest_brief=1
