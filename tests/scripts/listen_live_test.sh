#!/usr/bin/env bash
# --listen live, for real: a beacon recording played into the private
# server's null sink and heard on its monitor with --source; each ident as it
# is read, the status line on a terminal, the summary and 130 on Ctrl-C; the
# one-line notice and 2 without a server or with a source that is not there.
set -u
BIN=${1:?usage: listen_live_test.sh path/to/varnolt}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib_pulse.sh"
for tool in pulseaudio pactl paplay sox python3 script; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  stop_pids "${pids[@]}"
  pulse_stop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Waits up to $1 seconds for `$2...` to succeed.
wait_for() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
recording() { pactl list short source-outputs | grep -q .; }

# No server: the trainer's notice, one line, status 2.
PULSE_SERVER="unix:$work/no-server" "$BIN" --listen >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" = 2 ] && [ ! -s "$work/out" ] && [ "$(grep -c . "$work/err")" = 1 ] &&
  grep -q '^varnolt: Sound is off: ' "$work/err" || fail "no server: status $status, $(cat "$work/err")"

pulse_start || exit 1
# The null sink's monitor runs only while something plays into the sink.
pulse_keep_running

"$BIN" --listen --source no-such-source >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" = 2 ] && grep -q "^varnolt: Sound is off: cannot record from 'no-such-source'" \
  "$work/err" || fail "bad source: status $status, $(cat "$work/err")"

keying=$("$BIN" --convert KRT | head -n 1 | sed 's/^ //; s/ *?.*//; s/ /./g')
python3 "$here/beacon_audio.py" "$work/raw" --rate 48000 --seconds 30 --snr 20 \
  --beacon "$keying/8/1020/pos" &&
  sox -t raw -e floating-point -b 32 -r 48000 -c 1 "$work/raw" -b 16 -e signed "$work/krt.wav" ||
  { echo "FAIL: cannot make the recording"; exit 1; }

# Two listeners at once on the same monitor: JSON into a file, and text on
# a terminal (where the status line is redrawn in place).
"$BIN" --listen --json --source null.monitor >"$work/out" 2>"$work/err" </dev/null &
json_pid=$!
pids+=("$json_pid")
script -qfec "exec $BIN --listen --source null.monitor" "$work/tty" </dev/null >/dev/null &
script_pid=$!
pids+=("$script_pid")
listeners() { [ "$(pactl list short source-outputs | grep -c .)" = 2 ]; }
wait_for 10 listeners || fail "the listeners never started recording"
paplay --device=null "$work/krt.wav"
# Read while they listen, not only in the summary at the end.
wait_for 10 grep -q '"KRT"' "$work/out" || fail "json: no ident before Ctrl-C"
wait_for 5 grep -q "ident   KRT" "$work/tty" || fail "terminal: no ident before Ctrl-C"
kill -INT "$json_pid" "$(pgrep -P "$script_pid")"
wait "$json_pid"
status=$?
[ "$status" = 130 ] || fail "json: status $status after Ctrl-C (want 130)"
wait "$script_pid"
status=$?
[ "$status" = 130 ] || fail "terminal: status $status after Ctrl-C (want 130)"

python3 - "$work/out" <<'PY' || fail "json: $(cat "$work/out")"
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1]).read().splitlines()]
assert len(lines) >= 2, lines
for report in lines:
    assert set(report) == {"source", "seconds", "signals"} and report["source"] == "null.monitor"
heard = [s for s in lines[0]["signals"] if "KRT" in s["idents"]]
assert heard and heard[0]["polarity"] == "positive", lines[0]
summary = lines[-1]
assert summary["seconds"] >= 30, summary
assert summary["signals"] and summary["signals"][0]["idents"][0] == "KRT", summary
PY
grep -qE $'\rlevel -?[0-9]+ dB  pitch' "$work/tty" || fail "terminal: no status line"
grep -qE 'null.monitor: [0-9.]+ s, 1 signal' "$work/tty" || fail "terminal: no summary"
[ "$failures" = 0 ] || tail -c 1500 "$work/tty" | cat -v

[ "$failures" -eq 0 ] && echo "listen live: all passed"
