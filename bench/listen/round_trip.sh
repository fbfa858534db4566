#!/usr/bin/env bash
# The trainer's own sound read back: random idents rendered with --render,
# positive and negative, at tempos 110-255 and octaves 1-4, then --listen;
# an ident counts when it comes first among the idents, with its polarity.
#   bash bench/listen/round_trip.sh [--count N] [--seed S] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
count=200 seed=1 build=build-bench
while [ $# -gt 0 ]; do
  case "$1" in
    --count) count=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
if [ ! -x "$build/varnolt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=OFF >/dev/null
fi
ninja -C "$build" varnolt varnolt-listen >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$count" "$seed" >"$dir/cases" <<'PY'
import random, sys
n, seed = int(sys.argv[1]), int(sys.argv[2])
r = random.Random(seed)
letters, digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789"
for _ in range(n):
    k = r.random()
    ident = (r.choice(letters) if k < 0.15 else r.choice(letters) + r.choice(digits) if k < 0.35
             else r.choice(letters) + r.choice(letters) if k < 0.6
             else "".join(r.choice(letters) for _ in range(3)))
    if r.random() < 0.3:
        ident += "="
    print(r.choice("+-") + ident, r.randint(110, 255), r.randint(1, 4))
PY
export BIN=$PWD/$build/varnolt DIR=$dir
xargs -P "$(nproc)" -L 1 sh -c '
  f=$DIR/$$.wav
  "$BIN" --render "$0" --wav "$f" --speed "$1" --octave "$2" 2>/dev/null || { echo "$0 $1 $2 refused"; exit 0; }
  echo "$0 $1 $2 $("$BIN" --listen "$f" --json 2>/dev/null | head -n 1)"
  rm -f "$f"' <"$dir/cases" >"$dir/out"
python3 - "$dir/out" <<'PY'
import json, sys
right = {"+": [0, 0], "-": [0, 0]}
for line in open(sys.argv[1]):
    keying, speed, octave, rest = line.split(" ", 3)
    if rest.strip() == "refused":
        continue
    try:
        signals = json.loads(rest)["signals"]
    except ValueError:
        signals = []
    sign, ident = keying[0], keying[1:]
    polarity = "positive" if sign == "+" else "negative"
    ok = bool(signals) and signals[0]["polarity"] == polarity and signals[0]["idents"][:1] == [ident]
    right[sign][0] += ok
    right[sign][1] += 1
    if not ok:
        print(f"  {keying} tempo {speed} octave {octave}: "
              f"{[(s['polarity'], s['idents'][:3]) for s in signals][:2]}")
for sign, name in (("+", "positive"), ("-", "negative")):
    r, t = right[sign]
    print(f"{name}: {r}/{t} read back first ({100 * r / max(t, 1):.0f}%)")
PY
