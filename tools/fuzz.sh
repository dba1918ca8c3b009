#!/usr/bin/env bash
# Builds and runs fuzz targets (libFuzzer with AddressSanitizer + UBSan, clang 14).
#   tools/fuzz.sh NAME SECONDS     one target, e.g. tools/fuzz.sh data_table_text 60
#   tools/fuzz.sh all SECONDS      every target, one per core at a time (what CI runs, a few
#                                  seconds each)
# Targets are fuzz/NAME.cpp. Each run starts from the committed seeds in fuzz/corpus/NAME/
# and keeps what it finds in build-fuzz/corpus/NAME/ (never in the committed seeds); a
# crash leaves its input as build-fuzz/crash-NAME-* and fails the script.
# PP_BUILD_DIR picks the tree (default build-fuzz/), PP_JOBS the parallel build jobs and
# fuzzers; PP_CI=1: line tables only, unity batches of 32 (tools/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: tools/fuzz.sh NAME|all SECONDS" >&2
  exit 2
fi
name=$1 seconds=$2
dir=${PP_BUILD_DIR:-$root/build-fuzz}
if [ ! -f "$dir/build.ninja" ]; then
  ci_flags=()
  [ "${PP_CI:-0}" = 1 ] && ci_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
                                     -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DPP_UNITY_BATCH=32)
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPP_FUZZ=ON "${ci_flags[@]}" >/dev/null
else
  cmake "$dir" >/dev/null  # the target list follows fuzz.cmake
fi
read -r -a all < "$dir/fuzz_targets.txt"
all=(${all[@]//;/ })
if [ "$name" = all ]; then
  names=("${all[@]}")
elif [[ " ${all[*]} " == *" $name "* ]]; then
  names=("$name")
else
  echo "unknown fuzz target '$name'; the targets: ${all[*]}" >&2
  exit 2
fi
cmake --build "$dir" -j "${PP_JOBS:-$(nproc)}" -- "${names[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# One fuzzer per core at a time: each runs its own SECONDS, so "all" takes
# SECONDS * targets / cores. The results are reported in the targets' order.
runs=${PP_JOBS:-$(nproc)}
fuzz_one() {
  local n=$1 rc=0
  mkdir -p "$dir/corpus/$n"
  "$dir/fuzz_$n" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/crash-$n-" \
    "$dir/corpus/$n" "$root/fuzz/corpus/$n" 2>"$dir/fuzz-$n.log" || rc=$?
  echo "$rc" > "$dir/fuzz-$n.status"
}
for n in "${names[@]}"; do
  rm -f "$dir/fuzz-$n.status"
  while [ "$(jobs -rp | wc -l)" -ge "$runs" ]; do wait -n || true; done
  echo "fuzz $n: ${seconds} s" >&2
  fuzz_one "$n" &
done
wait
failed=0
for n in "${names[@]}"; do
  if [ "$(cat "$dir/fuzz-$n.status" 2>/dev/null)" != 0 ]; then
    tail -n 40 "$dir/fuzz-$n.log" >&2
    echo "fuzz $n: FAILED (log: $dir/fuzz-$n.log)" >&2
    failed=1
    continue
  fi
  grep -E "^stat::number_of_executed_units" "$dir/fuzz-$n.log" | sed "s/^/  $n /" >&2 || true
done
exit $failed
