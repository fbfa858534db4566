#!/usr/bin/env bash
# Sound faults on the real binary: no server at start, the server killed in
# the middle of a repetition (notice, the repetition goes on silently and a key
# still ends it), and the server started again (the next play sounds, heard on
# the null sink's monitor).
set -euo pipefail
BIN=${1:?usage: sound_fault_test.sh path/to/varnolt}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib_tmux.sh"
require_tools "tmux python3 pulseaudio pulseaudio-utils" tmux python3 pulseaudio pactl pacat parec
source "$here/lib_pulse.sh"

pulse_session_traps

fail() {
  echo "FAIL: $*"
  tx capture-pane -p -t 0 || true
  exit 1
}

to_prompt() {
  expect_text "Press any key"
  tx send-keys -t 0 Space
  sleep 0.3
  tx send-keys -t 0 Space
  expect_text "Enter  NDB IDENT"
}

# Starts the negative of KRT repeating.
repeat_krt() {
  type_line KRT
  type_line -
  expect_text "(press a key to stop the repetition)"
}

# A key ends the repetition at the end of its pass (a pass is about 5.6 s);
# "end", typed ahead, then reaches the prompt and the program leaves.
stop_and_end() {
  tx send-keys -t 0 x
  type_line end
  expect_exit 0
}

echo "-- no server at start"
PULSE_SERVER="unix:$work/no-such-socket" tmux_start 80 25
to_prompt
# The device is opened while the first screen shows; its failure is told at
# the first play, which waits for it.
repeat_krt
expect_text "Sound is off: "
sleep 1
stop_and_end
tx kill-server 2>/dev/null || true

echo "-- the server killed in the middle of a repetition"
pulse_start
pulse_keep_running
rm -f "$work/status"
tmux_start 80 25
to_prompt
if tx capture-pane -p -t 0 | grep -F "Sound is off"; then fail "the server was not reached"; fi
repeat_krt
sleep 2
kill -KILL "$PULSE_KEEPALIVE_PID" "$PULSE_PID"
wait "$PULSE_KEEPALIVE_PID" "$PULSE_PID" 2>/dev/null || true
PULSE_KEEPALIVE_PID="" PULSE_PID=""
expect_text "Sound is off: "
# Still repeating: the prompt has not come back on its own.
sleep 3
tx capture-pane -p -t 0 | tail -n 3 | grep -q "^? *$" && fail "the repetition stopped by itself"

echo "-- the server started again"
pulse_restart || fail "the server did not start again"
pulse_keep_running
monitor="$PULSE_DIR/monitor.raw"
pulse_record_monitor "$monitor" || fail "no recording of the monitor"
# The key ends the silent repetition; the next play command sounds again.
tx send-keys -t 0 x
sleep 7
type_line +
expect_text "Sound is on again"
sleep 3
stop_and_end
pulse_stop_recording
# K R T's dots and dashes at tempo 150: tones of 62 and 140 steps (the 1 ms
# edges take a little off above the threshold).
runs=$(python3 "$here/wav_check.py" runs "raw:$monitor" --threshold 1000)
echo "$runs" | grep -Eq "^T6[12][. ]" || { echo "$runs"; fail "no dot heard after the restart"; }
echo "$runs" | grep -Eq "^T1(39|40)[. ]" || { echo "$runs"; fail "no dash heard after the restart"; }
echo "ok: sound again after the restart"
