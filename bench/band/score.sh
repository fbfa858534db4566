#!/usr/bin/env bash
# The band benchmark: a generated stretch of the band at 96 and 192 kHz
# (bench/band/band_gen.cc), read by varnolt on two cores; what it named by
# carrier-to-noise, confident wrong readings, time ratio and memory.
#   bash bench/band/score.sh [--seconds S] [--seed N] [--build DIR] [--keep DIR] [--cores LIST]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=300 seed=1 build=build-bench keep="" cores=0,1
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
tools/install-deps cmake ninja-build g++ pkg-config libfftw3-dev libsoxr-dev libliquid-dev \
  libsndfile1-dev libbenchmark-dev nlohmann-json3-dev python3 time util-linux procps
if [ ! -x "$build/varnolt-listen" ] || [ ! -x "$build/band_gen" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=OFF >/dev/null
fi
ninja -C "$build" varnolt-listen band_gen >/dev/null
dir=${keep:-$(mktemp -d)}
mkdir -p "$dir"
[ -n "$keep" ] || trap 'rm -rf "$dir"' EXIT
for rate in 96000 192000; do
  mkdir -p "$dir/$rate"
  wav=$("$build/band_gen" "$rate" "$seconds" "$dir/$rate" "$seed")
  echo "== $rate Hz I/Q, $seconds s, cores $cores"
  # Wall and CPU seconds (user + system) and the largest resident set, in kB;
  # the proportional set (Pss, shared pages split among their users) sampled
  # from /proc twice a second, its largest kept.
  taskset -c "$cores" /usr/bin/time -f "%e %U %S %M" -o "$dir/$rate/time" \
    "$build/varnolt-listen" --listen --json --beacons "$dir/$rate/list.csv" "$wav" \
    >"$dir/$rate/result.json" &
  timer=$!
  pss=0
  while kill -0 "$timer" 2>/dev/null; do
    reader=$(pgrep -P "$timer" -n || true)
    now=$( [ -n "$reader" ] && awk '/^Pss:/ {print $2}' "/proc/$reader/smaps_rollup" 2>/dev/null || true)
    if [ -n "$now" ] && [ "$now" -gt "$pss" ]; then pss=$now; fi
    sleep 0.5
  done
  wait "$timer" || true
  read -r wall user system rss < <(tail -1 "$dir/$rate/time")
  python3 bench/band/score.py "$dir/$rate/truth.csv" "$dir/$rate/result.json" \
    --seconds "$seconds" --wall "$wall" --cpu "$(python3 -c "print($user + $system)")" --rss "$rss" \
    --pss "$pss"
done
