#!/usr/bin/env bash
# Builds the test programs whose code runs worker threads (web requests and downloads in
# framework_runtime_tests; the ad network and the analytics sender in sdk_tests) under
# ThreadSanitizer in build-tsan/ and runs them; any reported race fails the run.
# PP_BUILD_DIR picks the tree, PP_JOBS the parallel build jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${PP_BUILD_DIR:-$root/build-tsan}
programs=(framework_runtime_tests sdk_tests)
if [ ! -f "$dir/build.ninja" ]; then
  # Debug: the quickest to build, and these tests wait on sockets more than they compute.
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPP_TSAN=ON >/dev/null
fi
cmake --build "$dir" -j "${PP_JOBS:-$(nproc)}" -- "${programs[@]}"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# die_after_fork=0: some tests fork a child that runs the code under test with threads.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 die_after_fork=0}
cd "$dir"
# ThreadSanitizer cannot follow a fork of a process that runs threads ("dup thread with
# used id"): the two resource-update tests that fork such a child run in the other builds.
skip=-ResourceUpdateTest.ASigkillInTheMiddleLeavesTheOldSetAndARestartFinishes
skip+=:ResourceUpdateTest.AFullDiskFailsTheUpdateAndLeavesTheOldSet
for p in "${programs[@]}"; do
  echo "tsan: $p" >&2
  "./$p" --gtest_brief=1 --gtest_filter="$skip"
done
