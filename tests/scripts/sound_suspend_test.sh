#!/usr/bin/env bash
# The program and the sound server stopped and resumed: a frozen server
# (SIGSTOP) never holds the first screen or Ctrl-C; the program itself
# suspended (Ctrl-Z) during device playback is no device stall; a server
# frozen during a repetition is given up, and once it runs again the next play
# sounds, with no notice left saying sound is off.
set -euo pipefail
BIN=${1:?usage: sound_suspend_test.sh path/to/varnolt}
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

# Waits at most TENTHS tenths of a second for TEXT on the screen.
within() {
  local tenths=$1 text=$2
  for _ in $(seq "$tenths"); do
    tx capture-pane -p -t 0 | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  return 1
}

# Waits at most TENTHS tenths of a second for the program to end with STATUS.
ends_within() {
  local tenths=$1 want=$2
  for _ in $(seq "$tenths"); do
    if [ -s "$work/status" ]; then
      [ "$(cat "$work/status")" = "$want" ] && return 0
      fail "exit status $(cat "$work/status"), wanted $want"
    fi
    sleep 0.1
  done
  return 1
}

program_pid() {
  pgrep -P "$(tx display-message -p -t 0 '#{pane_pid}')" -f "$BIN" | head -n 1
}

to_prompt() {
  expect_text "Press any key"
  tx send-keys -t 0 Space
  sleep 0.3
  tx send-keys -t 0 Space
  expect_text "Enter  NDB IDENT"
}

# Tone in the monitor recording after byte OFFSET: proof of sound.
heard_after() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, offset = sys.argv[1], int(sys.argv[2]) & ~1
data = open(path, "rb").read()[offset:]
data = data[: len(data) & ~1]
loud = sum(1 for v in struct.unpack(f"<{len(data) // 2}h", data) if abs(v) > 1000)
sys.exit(0 if loud > 48000 // 10 else 1)
PY
}

pulse_start
pulse_keep_running

echo "-- a frozen server: the first screen at once, Ctrl-C at once"
kill -STOP "$PULSE_PID"
tmux_start 80 25
within 10 "Press any key" || fail "the first screen waited for the frozen server"
tx send-keys -t 0 C-c
ends_within 10 130 || fail "Ctrl-C waited for the frozen server"
echo "ok: first screen and Ctrl-C within a second"
tx kill-server 2>/dev/null || true
rm -f "$work/status"

echo "-- a frozen server: Ctrl-C during the first play, which waits for the device"
tmux_start 80 25
to_prompt
type_line E
sleep 0.3
tx send-keys -t 0 C-c
ends_within 10 130 || fail "Ctrl-C during a play waited for the frozen server"
echo "ok: Ctrl-C within a second during a play"
tx kill-server 2>/dev/null || true
rm -f "$work/status"
kill -CONT "$PULSE_PID"

echo "-- Ctrl-Z during device playback"
monitor="$PULSE_DIR/monitor.raw"
pulse_record_monitor "$monitor" || fail "no recording of the monitor"
tmux_start 80 25
to_prompt
type_line KRT
type_line -
expect_text "(press a key to stop the repetition)"
sleep 1
pid=$(program_pid)
kill -TSTP "$pid"
sleep 4
kill -CONT "$pid"
offset=$(stat -c %s "$monitor")
sleep 4
if tx capture-pane -p -t 0 | grep -F "Sound is off"; then fail "the stop was taken for a device stall"; fi
heard_after "$monitor" "$offset" || fail "no sound after the program was resumed"
echo "ok: sound goes on after Ctrl-Z, no notice"

echo "-- the server frozen during a repetition, then running again"
kill -STOP "$PULSE_PID"
sleep 4
kill -CONT "$PULSE_PID"
tx send-keys -t 0 x
sleep 7  # the key ends the repetition at the end of a pass
offset=$(stat -c %s "$monitor")
type_line +
sleep 2
heard_after "$monitor" "$offset" || fail "no sound from the first play after the server came back"
# Given up while frozen or not, no notice says sound is off now.
if tx capture-pane -p -t 0 | grep -F "Sound is off"; then fail "the notice says sound is off"; fi
echo "ok: the first play after the server is back sounds"
tx send-keys -t 0 x
type_line end
expect_exit 0
