#!/usr/bin/env bash
# The trainer's own sound read back: random idents (one to three letters, a
# letter and a digit, with and without "=") rendered with --render, positive
# and negative, at tempos 110-255 and octaves 1-4, each then read with
# --listen. The first signal must have the polarity sent and, first among
# its idents, the ident sent. A reading the trainer sounds the same as what
# was sent (its runs of tone and silence within a few ms, cycle for cycle:
# the trainer's -M= is its +TET) is as good as the ident itself.
#   listen_round_trip_test.sh path/to/varnolt [COUNT] [SEED]
set -uo pipefail
BIN=${1:?usage: listen_round_trip_test.sh path/to/varnolt [COUNT] [SEED]}
count=${2:-160} seed=${3:-7}
source "$(dirname "$0")/lib_listen.sh"

python3 - "$count" "$seed" >"$work/cases" <<'PY'
import random, sys
n, seed = int(sys.argv[1]), int(sys.argv[2])
r = random.Random(seed)
letters, digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789"
for i in range(n):
    k = r.random()
    ident = (r.choice(letters) if k < 0.15 else r.choice(letters) + r.choice(digits) if k < 0.35
             else r.choice(letters) + r.choice(letters) if k < 0.6
             else "".join(r.choice(letters) for _ in range(3)))
    if r.random() < 0.3:
        ident += "="
    print(i, r.choice("+-") + ident, r.randint(110, 255), r.randint(1, 4))
PY
export BIN work
mkdir "$work/read"
# One file per case: what was sent, its settings, how many signals were
# heard, then the first signal's polarity and first ident ("none" when nothing was read, "refused" when the
# trainer does not play it).
xargs -P "$(nproc)" -L 1 bash -c '
  f=$work/$0.wav
  exec >"$work/read/$0"
  if ! "$BIN" --render "$1" --wav "$f" --speed "$2" --octave "$3" 2>/dev/null; then
    echo "$1 $2 $3 0 refused"; exit 0
  fi
  "$BIN" --listen "$f" --json 2>/dev/null | head -n 1 | python3 -c "
import json, sys
try:
    s = json.loads(sys.stdin.read())[\"signals\"]
except ValueError:
    s = []
print(\"$1 $2 $3\", len(s), (s[0][\"polarity\"] + \" \" + (s[0][\"idents\"] or [\"-\"])[0]) if s else \"none\")"
  rm -f "$f"' <"$work/cases"
cat "$work/read"/* >"$work/out"

# The trainer's runs of tone and silence, in steps of 2.5 ms, of KEYING at TEMPO and OCTAVE.
runs_of() {
  "$BIN" --render "$1" --wav "$work/same.wav" --speed "$2" --octave "$3" --repeats 2 2>/dev/null &&
    python3 - "$work/same.wav" <<'PY'
import struct, sys, wave
w = wave.open(sys.argv[1])
n, ch, block = w.getnframes(), w.getnchannels(), w.getframerate() // 400
data = struct.unpack("<%dh" % (n * ch), w.readframes(n))[::ch]
runs, state = [], None
for i in range(0, n, block):
    tone = any(abs(x) > 100 for x in data[i:i + block])
    if tone == state:
        runs[-1][1] += 1
    else:
        runs.append([tone, 1])
        state = tone
print(" ".join(("T" if t else "s") + str(k) for t, k in runs[1:-1]))
PY
}

# The same sound: the same runs, each within 4 steps, from the second
# repetition's start on (the first may begin with the trainer's lead-in).
same_sound() {
  python3 - "$1" "$2" <<'PY'
import sys
def parse(line):
    return [(r[0], int(r[1:])) for r in line.split()]
a, b = parse(sys.argv[1]), parse(sys.argv[2])
def rotations(x):
    return [x[i:] + x[:i] for i in range(len(x))]
half = lambda x: x[len(x) // 2:]
sa, sb = half(a), half(b)
ok = any(len(r) >= len(sb) and all(p[0] == q[0] and abs(p[1] - q[1]) <= 4 for p, q in zip(r, sb))
         for r in rotations(sa)) if sa and sb else False
sys.exit(0 if ok else 1)
PY
}

while read -r keying speed octave signals polarity ident; do
  [ "$polarity" = refused ] && continue
  # One beacon sounds: its square wave's harmonics are no signals of their own.
  [ "$signals" -le 1 ] || fail "$keying at tempo $speed, octave $octave: $signals signals"
  sent=${keying:1}
  want=$([ "${keying:0:1}" = + ] && echo positive || echo negative)
  [ "$polarity" = "$want" ] && [ "$ident" = "$sent" ] && continue
  if [ "$polarity" != none ] && [ "$ident" != - ]; then
    read_back=$([ "$polarity" = positive ] && echo "+" || echo "-")$ident
    if same_sound "$(runs_of "$keying" "$speed" "$octave")" \
      "$(runs_of "$read_back" "$speed" "$octave")"; then
      continue
    fi
  fi
  fail "$keying at tempo $speed, octave $octave: read $polarity $ident"
done <"$work/out"

[ "$(grep -vc refused "$work/out")" -ge $((count * 3 / 4)) ] || fail "too few rendered"
[ "$failures" -eq 0 ] && echo "listen round trip: all $count passed"
[ "$failures" -eq 0 ]
