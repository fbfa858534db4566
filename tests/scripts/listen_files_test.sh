#!/usr/bin/env bash
# --listen on files that are not recordings or hold nothing: each named with
# the reason on one line and the exit status it gives, alone and among
# others; a report that cannot be written; options that do not go with it.
set -uo pipefail
BIN=${1:?usage: listen_files_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_listen.sh"
require_tools sox sox

: >"$work/empty.wav"
sox -n -r 8000 "$work/silence.wav" trim 0 20
head -c 30 "$work/silence.wav" >"$work/truncated.wav"
printf 'Dear listener,\nthank you for your reception report.\n' >"$work/letter.wav"
sox -n -r 4000 "$work/slow.wav" trim 0 1
mkdir "$work/folder.wav"
# A header libsndfile would read only by guessing: 7 bits a sample in one byte.
python3 -c '
import sys
data = bytes(range(256)) * 100
fmt = (1).to_bytes(2, "little") * 2 + (8000).to_bytes(4, "little") * 2 + bytes([1, 0, 7, 0])
sys.stdout.buffer.write(b"RIFF" + (36 + len(data)).to_bytes(4, "little") + b"WAVEfmt " +
                        (16).to_bytes(4, "little") + fmt + b"data" +
                        len(data).to_bytes(4, "little") + data)' >"$work/seven-bits.wav"
# A FLAC of 14 s with 200 bytes flipped in its middle: damage, not silence.
sox -n -r 8000 "$work/tone.flac" synth 14 sine 800
size=$(stat -c %s "$work/tone.flac")
python3 -c '
import sys
data = bytearray(open(sys.argv[1], "rb").read())
middle = len(data) // 2
data[middle:middle + 200] = bytes(b ^ 0xFF for b in data[middle:middle + 200])
open(sys.argv[2], "wb").write(data)' "$work/tone.flac" "$work/flipped.flac"
[ "$(stat -c %s "$work/flipped.flac")" = "$size" ] || fail "the flipped FLAC was not made"
# A name holding an escape sequence.
cp "$work/silence.wav" "$work/esc"$'\033'"[31mred.wav"
# FILES | status | pattern stdout must match ("" nothing) | pattern stderr must match ("" nothing)
cases=(
  "empty.wav|2||^varnolt: $work/empty.wav: it is empty$"
  "truncated.wav|2||^varnolt: $work/truncated.wav: not a sound recording \(libsndfile: .+\)$"
  "letter.wav|2||^varnolt: $work/letter.wav: not a sound recording \(libsndfile: .+\)$"
  "missing.wav|2||^varnolt: $work/missing.wav: No such file or directory$"
  "folder.wav|2||: it is a directory$"
  "slow.wav|2||: its sample rate is 4000 Hz \(8 to 192 kHz can be read\)$"
  "silence.wav|1|^$work/silence.wav: 20.0 s, no tone$|"
  "seven-bits.wav|2||: its WAV header says 7 bits a sample \(8, 16, 24 or 32 bits can be read\)$"
  "flipped.flac|2|^$work/flipped.flac: [3-7]\.[0-9] s, |: damaged after [3-7]\.[0-9] s \(Error : flac decoder lost sync\)$"
  "esc"$'\033'"[31mred.wav|1|^$work/esc\\\\033\\[31mred.wav: 20.0 s, no tone$|"
  "silence.wav letter.wav silence.wav|2|^$work/silence.wav: 20.0 s, no tone$|letter.wav: not a sound"
)
check_listen_cases "${cases[@]}"
# Both readable files are reported, the unreadable one between them named.
[ "$(grep -c 'no tone' "$work/out")" = 2 ] || fail "several files: $(cat "$work/out")"

# JSON: the object of a file with nothing heard, the finding on stderr.
"$BIN" --listen --json "$work/silence.wav" >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" = 1 ] && [ "$(cat "$work/out")" = "{\"file\":\"$work/silence.wav\",\"seconds\":20.0,\"signals\":[]}" ] &&
  [ "$(cat "$work/err")" = "varnolt: $work/silence.wav: 20.0 s, no tone" ] ||
  fail "json of a silence: status $status, $(cat "$work/out") $(cat "$work/err")"

# A name with a line break is one line, the break escaped.
"$BIN" --listen "$work/two"$'\n'"lines.wav" >"$work/out" 2>"$work/err" </dev/null
[ "$(cat "$work/err")" = "varnolt: $work/two\\nlines.wav: No such file or directory" ] ||
  fail "a name with a line break: $(cat "$work/err")"

# A report that cannot be written is an error.
"$BIN" --listen "$work/silence.wav" >/dev/full 2>"$work/err" </dev/null
[ $? = 2 ] && grep -q "^varnolt: cannot write to standard output" "$work/err" || fail "/dev/full: $(cat "$work/err")"

# What does not go with --listen.
for args in "--listen --wav x.wav $work/silence.wav" "--listen --mute" "--source null.monitor" \
  "$work/silence.wav" "--listen --source null.monitor $work/silence.wav" "--listen --solve FA=" \
  "--listen --source"; do
  # shellcheck disable=SC2086
  "$BIN" $args </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" = 2 ] && [ ! -s "$work/out" ] && [ "$(grep -c . "$work/err")" = 1 ] ||
    fail "varnolt $args: status $status, stderr $(cat "$work/err")"
done

[ "$failures" -eq 0 ] && echo "listen files: all passed"
