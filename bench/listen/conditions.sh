#!/usr/bin/env bash
# The listener beside multimon-ng on the bench's own conditions (steady beacons
# from +20 to -9 dB, a band scan, DAID in three forms, deep slow fading, AGC
# with static crashes, A2A carriers, harmonics, drift, half-minute pieces joined
# into a long file): per condition, beacons found and confident wrong
# readings; then the confidence against the share right; the recordings made
# elsewhere in ../shared/recordings; and an 8-hour night's speed and memory.
#   bash bench/listen/conditions.sh [--seed S] [--build DIR] [--keep DIR] [--no-night] [--jobs N]
set -euo pipefail
cd "$(dirname "$0")/../.."
seed=1 build=build-bench keep="" night=1 jobs=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --no-night) night=0; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
tools/install-deps cmake ninja-build g++ pkg-config libfftw3-dev libsoxr-dev libliquid-dev \
  libsndfile1-dev libbenchmark-dev multimon-ng sox python3 time
if [ ! -x "$build/listen_conditions" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=OFF >/dev/null
fi
ninja -C "$build" listen_conditions varnolt varnolt-listen >/dev/null
dir=${keep:-$(mktemp -d)}
mkdir -p "$dir"
[ -n "$keep" ] || trap 'rm -rf "$dir"' EXIT
"$build/listen_conditions" make "$dir" "$seed"
python3 bench/listen/conditions_score.py "$dir" --varnolt "$build/varnolt" --jobs "$jobs"
if [ -d ../shared/recordings ]; then
  echo
  echo "Recordings made elsewhere (../shared/recordings):"
  python3 ../shared/recordings/score.py ../shared/recordings --varnolt "$build/varnolt" | tail -n 1
fi
if [ "$night" = 1 ]; then
  echo
  /usr/bin/time -v "$build/listen_conditions" night 28800 "$seed" 2>"$dir/time.txt"
  grep -E "Maximum resident" "$dir/time.txt"
fi
