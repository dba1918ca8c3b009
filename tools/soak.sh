#!/usr/bin/env bash
# Soak: the program plays itself headless through every level of the level table, over and
# over, until LEVELS levels (default 1000) are played, and says how its memory went: the peak
# resident memory after 10 levels and after the last hundred, with what it held at those
# moments. Usage: tools/soak.sh [--asan] [LEVELS]
#
#   (plain)  the normal build, build/.
#   --asan   AddressSanitizer + UndefinedBehaviorSanitizer with the leak check at exit, in
#            build-asan-soak/: the sanitizers over code built with -O1 (as the sanitizers
#            advise). The Debug tree (build-asan/, -O0) runs the math of a level's frames
#            dozens of times slower, too slow for a thousand levels. It also says what the
#            sanitizer's allocator held (live heap, shadow, its size-class region, large
#            blocks, quarantine), the resident memory there being mostly the sanitizer's own.
#
# Fails when a level is lost, the flow stalls, a sanitizer reports or a leak is found.
# PP_JOBS: parallel build jobs. The run's whole output is kept in <tree>/soak.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
asan=0
if [ "${1:-}" = "--asan" ]; then
  asan=1
  shift
fi
levels=${1:-1000}
if ! [[ "$levels" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/soak.sh [--asan] [LEVELS]" >&2
  exit 2
fi

if [ "$asan" = 1 ]; then
  dir="$root/build-asan-soak"
  if [ ! -f "$dir/build.ninja" ]; then
    # GCC 12 at -O1 under the sanitizers sees uninitialised members inside libstdc++'s
    # std::regex that are not there (-Wmaybe-uninitialized); the -O0 and -O2 trees do not.
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPP_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -Wno-maybe-uninitialized" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
  fi
  cmake --build "$dir" -j "${PP_JOBS:-$(nproc)}" -- parkpilot
  # A small quarantine keeps the peak about the program's memory rather than the freed blocks
  # the sanitizer holds back (256 MB by default); shorter allocation stacks keep its
  # bookkeeping small. Leaks are checked at exit; any report fails the run. The allocator's
  # own figures are printed at exit (print_stats), after the last memory line.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=16:malloc_context_size=8:abort_on_error=0:atexit=1:print_stats=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  dir=$(PP_BUILD_DIR="${PP_BUILD_DIR:-$root/build}" "$root/tools/build.sh" parkpilot | tail -1)
fi

# The rows of the shipped level table (its lines that are not comments) make one cycle.
table="$root/assets/MainGame/DataTable/LevelTable.txt"
per_cycle=$(grep -cv '^#' "$table")
cycles=$(((levels + per_cycle - 1) / per_cycle))
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
log="$dir/soak.log"
echo "soak: $((cycles * per_cycle)) levels ($cycles cycles of $per_cycle) in $dir" >&2
start=$(date +%s)
status=0
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$dir/parkpilot" --headless --data-dir "$data" \
  --log-level warning --autoplay "1-$per_cycle" --cycles "$cycles" >"$log" 2>&1 || status=$?
seconds=$(($(date +%s) - start))

# "autoplay: peak RSS 61.2 MB after 10 levels (55.0 MB now)"
memory_at() { grep -m1 "^autoplay: peak RSS .* after $1 levels" "$log" | sed 's/^autoplay: //'; }
last=$(((cycles * per_cycle) / 100 * 100))
[ "$last" -ge 10 ] || last=$((cycles * per_cycle))
echo "soak: $(memory_at 10)"
echo "soak: $(memory_at "$last")"
peak() { memory_at "$1" | awk '{print $3}'; }
if [ -n "$(peak 10)" ] && [ -n "$(peak "$last")" ]; then
  awk -v a="$(peak 10)" -v b="$(peak "$last")" -v n="$last" \
    'BEGIN { printf "soak: peak RSS grew %.1f MB from level 10 to level %d\n", b - a, n }'
fi
if [ "$asan" = 1 ]; then
  # What the sanitizer's allocator held after those levels (its per-level lines, one per level
  # played), and after the range's last level in the first and in the last cycle: the same
  # course early and late, so growth with the levels played shows apart from the courses'
  # sizes. Then its totals at exit: the small size classes' region, the large blocks (their
  # most at once) and the quarantine.
  heap_after() { grep "^autoplay: memory after level " "$log" | sed -n "$1p" | sed 's/^autoplay: memory after //'; }
  echo "soak: after $(heap_after 10)"
  echo "soak: after $(heap_after "$last")"
  if [ "$cycles" -gt 1 ]; then
    echo "soak: cycle 1, after $(heap_after "$per_cycle")"
    echo "soak: cycle $cycles, after $(heap_after $((cycles * per_cycle)))"
  fi
  grep -E "^Stats: (SizeClassAllocator64|LargeMmapAllocator)|^Global quarantine stats" "$log" |
    sed 's/^/soak: /' || true
fi
grep -m1 "levels won" "$log" | sed 's/^/soak: /' || true
echo "soak: $seconds s; the whole output is in $log"
if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log"; then
  grep -m5 -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY" "$log" >&2
  [ "$status" = 0 ] && status=1
fi
[ "$status" = 0 ] || echo "soak: FAILED (exit $status)" >&2
exit "$status"
