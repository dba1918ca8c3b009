#!/usr/bin/env bash
# Builds the tests whose code runs worker threads (cmake/tsan.cmake: the engine log and the
# SDL audio thread, events, the settings store's backup writer, web requests, downloads and
# the resource update, the ad network and the analytics sender, and the game's player store,
# service root, ads gateway and flows over them) as one program under ThreadSanitizer in
# build-tsan/ and runs it in shards side by side; any reported race fails the run.
# PP_BUILD_DIR picks the tree, PP_JOBS the parallel build jobs and shards (at most 4);
# PP_CI=1: line tables only, unity batches of 32 (tools/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${PP_BUILD_DIR:-$root/build-tsan}
jobs=${PP_JOBS:-$(nproc)}
if [ ! -f "$dir/build.ninja" ]; then
  # Debug: the test sources at -O0, the code under test at -O1 (CMakeLists.txt).
  ci_flags=()
  [ "${PP_CI:-0}" = 1 ] && ci_flags=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DPP_UNITY_BATCH=32)
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPP_TSAN=ON "${ci_flags[@]}" >/dev/null
fi
cmake --build "$dir" -j "$jobs" -- tsan_tests
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# die_after_fork=0: some tests fork a child that runs the code under test with threads.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 die_after_fork=0}
# Left to the normal and the sanitizer builds: tests whose forked child starts threads while
# the parent has some (the test server's). glibc gives the child's new threads the stacks of
# the parent's threads, whose ids ThreadSanitizer still holds as running, and it stops the
# child ("dup thread with used id") before the code under test has run.
fork_with_threads='LaunchUpdateTest.AFullDiskReachesTheMenuOnTheLastCompleteSet'
fork_with_threads+=':LaunchUpdateTest.ASigkillInTheMiddleAndARestartFinishTheUpdate'
fork_with_threads+=':ResourceUpdateTest.AFullDiskFailsTheUpdateAndLeavesTheOldSet'
shards=$((jobs < 4 ? jobs : 4))
cd "$dir"
# Shards by the test list (every shard-th test), not GoogleTest's shard variables: tests that
# start this program again as a child pass their environment on, and the child must run the
# test it names.
mapfile -t tests < <(./tsan_tests --gtest_list_tests --gtest_filter="-$fork_with_threads" |
  awk '/^[^ ]/ { suite = $1; next } { print suite $1 }')
if [ "${#tests[@]}" = 0 ]; then
  echo "ThreadSanitizer: tsan_tests listed no tests" >&2
  exit 1
fi
[ "${#tests[@]}" -lt "$shards" ] && shards=${#tests[@]}
pids=()
for ((i = 0; i < shards; ++i)); do
  filter=""
  for ((t = i; t < ${#tests[@]}; t += shards)); do filter+="${tests[$t]}:"; done
  ./tsan_tests --gtest_brief=1 --gtest_filter="$filter" >"tsan-shard-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < shards; ++i)); do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "--- ThreadSanitizer shard $((i + 1)) of $shards failed ($dir/tsan-shard-$i.log):"
    cat "tsan-shard-$i.log"
  fi
done
[ "$failed" = 0 ] && echo "ThreadSanitizer: ${#tests[@]} tests passed in $shards shards"
exit "$failed"
