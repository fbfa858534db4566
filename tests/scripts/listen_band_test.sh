#!/usr/bin/env bash
# --listen on I/Q recordings of the band as a receiver program leaves them:
# raw samples from a file and from standard input, one cut inside a sample,
# the options a raw file needs, and a stereo recording that stays audio.
set -uo pipefail
BIN=${1:?usage: listen_band_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_listen.sh"
require_tools sox sox

# 12 s of 8 kHz cu8 noise, and the same cut one byte into its last sample.
python3 - "$work/night.cu8" <<'PY'
import random, sys
random.seed(1)
open(sys.argv[1], "wb").write(bytes(max(0, min(255, round(127.5 + random.gauss(0, 10))))
                                    for _ in range(2 * 8000 * 12)))
PY
head -c $((2 * 8000 * 12 - 1)) "$work/night.cu8" >"$work/cut.cu8"
sox -n -r 8000 -c 2 "$work/stereo.wav" trim 0 20

cases=(
  "night.cu8|2||^varnolt: $work/night.cu8: the sample rate is not known: give it with --rate$"
  "stereo.wav|1|^$work/stereo.wav: 20.0 s, no tone$|"
)
check_listen_cases "${cases[@]}"

# The rate and centre given: nothing heard in noise (1), the cut said.
"$BIN" --listen --rate 8000 --centre-khz 350 "$work/cut.cu8" >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" = 1 ] && grep -qx "$work/cut.cu8: 12.0 s at 350.000 kHz, 0 beacons" "$work/out" &&
  grep -qx "varnolt: $work/cut.cu8: it ends 1 byte into a sample; read up to the cut (12.0 s)" \
    "$work/err" || fail "cut raw: status $status, $(cat "$work/out") $(cat "$work/err")"
# Standard input needs its format; with it, read as the file was.
"$BIN" --listen --rate 8000 --centre-khz 350 - <"$work/night.cu8" >"$work/out" 2>"$work/err"
[ $? = 2 ] && grep -qx "varnolt: -: the sample format is not known: give it with --format" "$work/err" ||
  fail "stdin without --format: $(cat "$work/err")"
"$BIN" --listen --json --format cu8 --rate 8000 --centre-khz 350 - <"$work/night.cu8" \
  >"$work/out" 2>"$work/err"
[ $? = 1 ] && grep -q '^{"file":"-","seconds":12.0,"centre_khz":350.0,' "$work/out" ||
  fail "stdin: $(cat "$work/out") $(cat "$work/err")"
# Options of the band without a recording, or with audio only.
"$BIN" --listen --rate 8000 >/dev/null 2>"$work/err" </dev/null
[ $? = 2 ] && grep -q "read recordings, not the live input" "$work/err" || fail "live: $(cat "$work/err")"
"$BIN" --listen --centre-khz 350 "$work/stereo.wav" >/dev/null 2>"$work/err" </dev/null
[ $? = 2 ] && grep -q "are for I/Q recordings (--iq)" "$work/err" || fail "audio: $(cat "$work/err")"
"$BIN" --listen --start yesterday "$work/cut.cu8" >/dev/null 2>"$work/err" </dev/null
[ $? = 2 ] && grep -q "^varnolt: --start needs a UTC time" "$work/err" || fail "start: $(cat "$work/err")"

[ "$failures" = 0 ] || exit 1
echo "listen_band_test: ok"
