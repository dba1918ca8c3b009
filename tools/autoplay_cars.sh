#!/usr/bin/env bash
# Plays every car of the car table over the levels with the autopilot, a few cars at a time,
# and prints one table row per car: levels won, stars, game seconds, and how the run ended.
#
#   tools/autoplay_cars.sh                   # every car, every level, 2 runs at once
#   tools/autoplay_cars.sh -j 1 -c "11 12"   # only these cars, one run at a time
#   tools/autoplay_cars.sh -l 25-36          # only these levels (a fresh player reaches
#                                            # level 25 by winning 1-24 first, so a range
#                                            # that does not start at 1 starts locked)
#
# Options: -j JOBS (runs at once, default 2), -c "IDS" (car ids, default every row of the
# table), -l A-B (levels, default all), -b BINARY (default build/parkpilot), -o DIR (keeps
# each car's log there as car-ID.log; default a temporary folder, removed at the end).
# Each car plays on a fresh data folder (`--autoplay A-B --car ID --data-dir ...`).
# Exit code 0 when every car won every level of the range, 1 otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=2
cars=""
levels=""
bin="$root/build/parkpilot"
logs=""
while getopts "j:c:l:b:o:h" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    c) cars=$OPTARG ;;
    l) levels=$OPTARG ;;
    b) bin=$OPTARG ;;
    o) logs=$OPTARG ;;
    *) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
table="$root/assets/MainGame/DataTable/CarTable.txt"
[ -x "$bin" ] || { echo "autoplay_cars: no game at $bin (build it: tools/build.sh parkpilot)" >&2; exit 2; }
[ -f "$table" ] || { echo "autoplay_cars: no car table at $table" >&2; exit 2; }
case $jobs in '' | *[!0-9]* | 0) echo "autoplay_cars: -j wants a count of 1 or more" >&2; exit 2 ;; esac
# Data rows start with a tab, then the id and the car's name.
names=$(awk -F'\t' '$1 == "" && $2 ~ /^[0-9]+$/ {print $2 "\t" $3}' "$table")
[ -n "$cars" ] || cars=$(cut -f1 <<<"$names" | tr '\n' ' ')
for id in $cars; do
  grep -q "^$id	" <<<"$names" || { echo "autoplay_cars: no car $id in the car table" >&2; exit 2; }
done

keep=1
if [ -z "$logs" ]; then
  logs=$(mktemp -d)
  keep=0
fi
mkdir -p "$logs"
work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  [ "$keep" = 1 ] || rm -rf "$logs"
}
trap cleanup EXIT

play() {  # one car: its log and its exit code
  local id=$1
  mkdir -p "$work/data-$id"
  local code=0
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$bin" --headless --autoplay ${levels:+"$levels"} --car "$id" --data-dir "$work/data-$id" \
    >"$logs/car-$id.log" 2>&1 || code=$?
  echo "$code" >"$logs/car-$id.code"
}
export -f play
export work logs bin levels
printf '%s\n' $cars | xargs -P "$jobs" -I{} bash -c 'play {}'

echo "| car | name | won | of | stars | game s | run |"
echo "|---:|---|---:|---:|---:|---:|---|"
status=0
for id in $cars; do
  name=$(awk -F'\t' -v id="$id" '$1 == id {print $2}' <<<"$names")
  log="$logs/car-$id.log"
  code=$(cat "$logs/car-$id.code" 2>/dev/null || echo "?")
  # "autoplay: 36 of 36 levels won, 108 stars, 16200 coins, 1549.5 s"
  summary=$(grep -E '^autoplay: [0-9]+ of [0-9]+ levels won' "$log" | tail -n 1 || true)
  read -r won of stars seconds < <(sed -E 's/^autoplay: ([0-9]+) of ([0-9]+) levels won, ([0-9]+) stars, [0-9]+ coins, ([0-9.]+) s.*/\1 \2 \3 \4/' <<<"${summary:-- - - -}")
  # How it ended: fine, or the line that says why not (a stall, a loss, a locked level).
  why="ok"
  if [ "$code" != 0 ]; then
    why=$(grep -E '^autoplay: (the flow stalled|level [0-9]+ (is locked|cannot))|^level +[0-9]+: lost' "$log" | tail -n 1 || true)
    why=${why:-"exit $code, see $log"}
    status=1
  fi
  echo "| $id | $name | ${won:--} | ${of:--} | ${stars:--} | ${seconds:--} | $why |"
done
[ "$keep" = 1 ] && echo "logs: $logs"
exit $status
