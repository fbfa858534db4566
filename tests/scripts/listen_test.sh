#!/usr/bin/env bash
# --listen on recordings made here: beacons at a comfortable signal-to-noise
# ratio in the file formats listeners use, the text and the JSON report, and
# the exit statuses of several files. (Files that are not recordings:
# listen_files_test.sh.)
set -uo pipefail
BIN=${1:?usage: listen_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_listen.sh"
require_tools "sox python3 bsdutils" sox python3 script

KRT=$(keying_of KRT) DRE=$(keying_of DRE) CF=$(keying_of CF) GRU=$(keying_of GRU)
[ -n "$KRT" ] && [ -n "$DRE" ] || { echo "FAIL: no keying from --convert"; exit 1; }

# Each beacon: recording, then every signal expected in it as
# PITCH/POLARITY/HEARD/IDENT (IDENT first among the idents of a positive, among
# the first 8 of a negative).
beacons=(
  "positive.wav|48000|1|-b 16 -e signed|--seconds 30 --snr 20 --beacon $KRT/8/1020/pos"
  "1020/positive/KRT/KRT"
  "negative.wav|44100|1|-b 24 -e signed|--seconds 30 --snr 20 --beacon $DRE/7/400/neg/depth=15"
  "400/negative/FA=/DRE"
  "daid.flac|22050|1|-b 16|--seconds 30 --snr 20 --beacon $CF/8/1020/pos/daid"
  "1020/positive/CF=/CF="
  "negative-daid.ogg|16000|1||--seconds 30 --snr 20 --beacon $GRU/6/1020/neg/daid/depth=20"
  "1020/negative/ERL/GRU="
  "two.wav|48000|1|-b 16 -e signed|--seconds 32 --snr 20 --beacon $KRT/8/1020/pos --beacon $DRE/7/400/neg/level=-3"
  "1020/positive/KRT/KRT 400/negative/FA=/DRE"
  "stereo-float.wav|8000|2|-e floating-point -b 32|--seconds 30 --snr 20 --beacon $CF/9/700/neg"
  "700/negative/ILE=/CF"
)
for ((i = 0; i < ${#beacons[@]}; i += 2)); do
  IFS='|' read -r file rate channels format args <<<"${beacons[i]}"
  # shellcheck disable=SC2086
  record "$file" "$rate" "$channels" "$format" $args || { fail "cannot make $file"; continue; }
  "$BIN" --listen --json "$work/$file" >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" = 0 ] || fail "$file: status $status (want 0): $(cat "$work/err")"
  python3 - "$work/out" ${beacons[i + 1]} <<'PY' || fail "$file: $(cat "$work/out")"
import json, sys
report = json.loads(open(sys.argv[1]).read())
ok = True
for want in sys.argv[2:]:
    pitch, polarity, heard, ident = want.split("/")
    near = [s for s in report["signals"] if abs(s["pitch_hz"] - float(pitch)) <= 15]
    if not near:
        print(f"no signal near {pitch} Hz"); ok = False; continue
    s = near[0]
    places = 1 if polarity == "positive" else 8
    for key, got, expected in (("polarity", s["polarity"], polarity), ("heard", s["heard"], heard)):
        if got != expected:
            print(f"{pitch} Hz: {key} {got!r}, want {expected!r}"); ok = False
    if ident not in s["idents"][:places]:
        print(f"{pitch} Hz: {ident} not among the first {places} of {s['idents'][:places]}"); ok = False
sys.exit(0 if ok else 1)
PY
done

# The text report: one line for the signal, the keying exactly as --convert
# draws the ident, what was heard, each ident on its own line.
"$BIN" --listen "$work/positive.wav" >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 0 ] || fail "text report: status $status"
grep -qE '^  1020 Hz, [0-9.]+ WPM \(tempo [0-9]+\), positive keying, [0-9]+ repetitions, SNR' \
  "$work/out" || fail "text report: no signal line"
grep -qxF "    keying  ${KRT//./ }" "$work/out" || fail "text report: keying is not KRT's"
grep -qxF "    heard   KRT" "$work/out" || fail "text report: heard"
grep -qxF "    ident   KRT" "$work/out" || fail "text report: ident"
! grep -q $'\e' "$work/out" || fail "text report: coloured into a file"
[ -s "$work/err" ] && fail "text report: stderr: $(cat "$work/err")"
[ "$failures" = 0 ] || sed 's/^/  out: /' "$work/out"

# On a terminal the keying is coloured as the screen colours it (a negative in
# yellow); NO_COLOR turns that off.
script -qec "$BIN --listen $work/negative.wav" /dev/null </dev/null >"$work/tty"
grep -qF $'    keying  \e[1;33m' "$work/tty" ||
  fail "terminal: the negative keying is not yellow"
NO_COLOR=1 script -qec "$BIN --listen $work/positive.wav" /dev/null </dev/null >"$work/tty"
! grep -qF $'\e[1;37m' "$work/tty" || fail "NO_COLOR: coloured anyway"

# A steady tone, and reports for several files: the worst status, every
# readable file reported.
sox -n -r 8000 "$work/silence.wav" trim 0 20
sox -n -r 8000 -b 16 "$work/steady.wav" synth 20 sine 1020 vol 0.3
: >"$work/empty.wav"
# FILES | status | pattern stdout must match | pattern stderr must match ("" nothing)
cases=(
  "steady.wav|1|^$work/steady.wav: 20.0 s, a tone without keying$|"
  "positive.wav silence.wav|1|ident   KRT|"
  "empty.wav positive.wav|2|ident   KRT|it is empty"
)
check_listen_cases "${cases[@]}"

# JSON: one object a line, strongest signal first, exactly the documented keys.
"$BIN" --listen --json "$work/two.wav" "$work/silence.wav" >"$work/out" 2>"$work/err"
[ $? = 1 ] || fail "json: status (want 1, the silence)"
grep -qxF "varnolt: $work/silence.wav: 20.0 s, no tone" "$work/err" || fail "json: no line for the silence"
python3 - "$work/out" "$work/two.wav" "$work/silence.wav" <<'PY' || fail "json: $(cat "$work/out")"
import json, sys
lines = open(sys.argv[1]).read().splitlines()
assert len(lines) == 2, lines
two, silence = (json.loads(line) for line in lines)
assert set(two) == {"file", "seconds", "signals"}, two.keys()
assert two["file"] == sys.argv[2] and abs(two["seconds"] - 32) < 0.01, two
assert silence == {"file": sys.argv[3], "seconds": 20.0, "signals": []}, silence
types = {"pitch_hz": float, "wpm": float, "tempo": int, "polarity": str, "repeats": int,
         "snr_db": float, "keying": str, "heard": str, "idents": list, "confidence": float,
         "start_s": float, "end_s": float, "drift_hz": float, "keying_start_s": float}
# Only when known: the UTC times (no --start, no time in these names) and an A2A carrier.
optional = {"utc_start": str, "utc_end": str, "carrier_hz": float, "offset_hz": float}
assert len(two["signals"]) == 2, two["signals"]
for s in two["signals"]:
    assert set(types) <= set(s) <= set(types) | set(optional), s.keys()
    assert not {"utc_start", "utc_end", "carrier_hz", "offset_hz"} & set(s), s.keys()
    for key, kind in types.items():
        assert isinstance(s[key], kind) or (kind is float and isinstance(s[key], int)), (key, s[key])
    assert 0 <= s["start_s"] <= s["keying_start_s"] <= s["end_s"] <= 32, s
    assert all(isinstance(i, str) for i in s["idents"])
    assert set(s["keying"]) <= {"_", " "}, s["keying"]
# The 400 Hz negative is 3 dB down.
assert two["signals"][0]["snr_db"] >= two["signals"][1]["snr_db"], two["signals"]
PY

[ "$failures" -eq 0 ] && echo "listen: all passed"
