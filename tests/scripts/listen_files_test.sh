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
# FILES | status | pattern stdout must match ("" nothing) | pattern stderr must match ("" nothing)
cases=(
  "empty.wav|2||^varnolt: $work/empty.wav: it is empty$"
  "truncated.wav|2||^varnolt: $work/truncated.wav: not a sound recording \(libsndfile: .+\)$"
  "letter.wav|2||^varnolt: $work/letter.wav: not a sound recording \(libsndfile: .+\)$"
  "missing.wav|2||^varnolt: $work/missing.wav: No such file or directory$"
  "folder.wav|2||: it is a directory$"
  "slow.wav|2||: its sample rate is 4000 Hz \(8 to 192 kHz can be read\)$"
  "silence.wav|1|^$work/silence.wav: 20.0 s, no tone$|"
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
