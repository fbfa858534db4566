#!/usr/bin/env bash
# An interactive recording that the file stops taking (a full disk; here a
# file size limit): the screen says so at once, the program goes on with the same
# timing, its own end keeps its status, a line on standard error says the
# recording is incomplete, and the file is a valid WAV of what was written.
set -euo pipefail
BIN=${1:?usage: wav_fault_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_tmux.sh"
require_tools "tmux python3" tmux python3
check="python3 $here/wav_check.py"

# 300 KiB: the header and about three seconds of sound.
start_limited() {
  rm -f "$work/status" "$work/stderr" "$work/rec.wav"
  tx -f /dev/null new-session -d -x 80 -y 25 \
    "trap '' XFSZ; ulimit -f 300; TERM=tmux-256color $BIN --wav $work/rec.wav 2>$work/stderr;
     echo \$? > $work/status; sleep 600"
  expect_text "Press any key"
}

expect_incomplete_told() {
  expect_exit 0
  if grep -q "^varnolt: the recording in $work/rec.wav is incomplete: cannot write" "$work/stderr"; then
    echo "ok: standard error says the recording is incomplete"
  else
    echo "FAIL: standard error holds: $(cat "$work/stderr")"
    return 1
  fi
  $check header "$work/rec.wav"
}

echo "== the limit is met while sounding"
socket="varnolt-test-$$-sounding"
start_limited
tx send-keys -t 0 Space
sleep 0.3
tx send-keys -t 0 Space
expect_text "Enter  NDB IDENT"
type_line E
type_line +
expect_text "cannot write $work/rec.wav"
# Playback goes on silently: a key still ends the repetition at its end, so
# that "end" is then read as a line.
tx send-keys -t 0 x
sleep 2.5
type_line end
expect_incomplete_told
tx kill-server 2>/dev/null || true

echo "== the limit is met before anything is played"
socket="varnolt-test-$$-idle"
start_limited
# The silence written ahead while the title waits passes the limit, and the
# screen says so then, not at the first play.
expect_text "cannot write $work/rec.wav"
tx send-keys -t 0 Space
sleep 0.3
tx send-keys -t 0 Space
expect_text "Enter  NDB IDENT"
type_line end
expect_incomplete_told
