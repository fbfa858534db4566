#!/usr/bin/env bash
# The device path: the negative of KRT repeating for a minute through a private
# PulseAudio server's null sink, recorded from its monitor, while a second run
# records the same session into a WAV file. The monitor must hear every element
# within 2 ms of its length, the first one whole, and no drift over the minute.
set -euo pipefail
BIN=${1:?usage: sound_device_test.sh path/to/varnolt}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib_tmux.sh"
require_tools "tmux python3 pulseaudio pulseaudio-utils" tmux python3 pulseaudio pactl pacat parec
source "$here/lib_pulse.sh"
check="python3 $here/wav_check.py"
SECONDS_OF_REPETITION=${SECONDS_OF_REPETITION:-60}

pulse_session_traps

# One pass of KRT's "-" at tempo 150, in steps of 2.5 ms (see
# sound_session_test.sh for how it follows from the play requests): I, N, A
# and the long tone.
dot="T62 S8" dash="T140 S20" p19="S33" p3="S213" long="T560 S80"
pass="$p3 $dot $p19 $dot $p3 $dash $p19 $dot $p3 $dot $p19 $dash $p3 $p19 $long"

pulse_start
pulse_keep_running
monitor="$PULSE_DIR/monitor.raw"
pulse_record_monitor "$monitor" || { echo "FAIL: no recording of the monitor"; exit 1; }

# Session 0 sounds through the server (no sound option), session "wav" into a
# file. Targets name the session exactly: a bare "0" would be window 0 of the
# newest session.
wav="$work/krt.wav"
tmux_start 80 25
tx new-session -d -s wav -x 80 -y 25 \
  "TERM=tmux-256color $BIN --wav $wav; echo \$? > $work/wav.status; sleep 600"

wait_for() {
  local target=$1 text=$2
  for _ in $(seq 1 100); do
    tx capture-pane -p -t "$target" | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  echo "FAIL: no text '$text' in session $target:"
  tx capture-pane -p -t "$target"
  return 1
}

# From the title to the prompt.
to_prompt() {
  local target=$1
  wait_for "$target" "Press any key"
  tx send-keys -t "$target" Space
  sleep 0.3
  tx send-keys -t "$target" Space
  wait_for "$target" "Enter  NDB IDENT"
}

# type_to TARGET LINE: lib_tmux's type_line, into one of the two sessions.
type_to() {
  tx send-keys -t "$1" -l -- "$2"
  tx send-keys -t "$1" Enter
}

for target in =0: =wav:; do to_prompt "$target"; done
for target in =0: =wav:; do type_to "$target" KRT; done
for target in =0: =wav:; do type_to "$target" -; done
wait_for =0: "(press a key to stop the repetition)"
wait_for =wav: "(press a key to stop the repetition)"
if tx capture-pane -p -t =0: | grep -F "Sound is off"; then
  echo "FAIL: the program did not reach the sound server"
  exit 1
fi
echo "repeating for $SECONDS_OF_REPETITION s"
sleep "$SECONDS_OF_REPETITION"
tx send-keys -t =0: x
tx send-keys -t =wav: x
# Longer than a pass: the key takes effect at the end of one, and its long tone goes on.
sleep 8
for target in =0: =wav:; do type_to "$target" end; done
expect_exit 0
for _ in $(seq 1 50); do [ -s "$work/wav.status" ] && break; sleep 0.1; done
[ "$(cat "$work/wav.status" 2>/dev/null)" = 0 ] || { echo "FAIL: the WAV run's status"; exit 1; }
pulse_stop_recording

$check header "$wav"
passes_min=$((SECONDS_OF_REPETITION * 400 / 2224))  # a pass is 2224 steps
$check expect "$wav" --pass "$pass" --passes-min "$passes_min" --hz 1760
# The first element neither clipped nor stretched, every one within 2 ms.
$check expect "raw:$monitor" --pass "$pass" --passes-min "$passes_min" --hz 1760 --tolerance-ms 2
$check compare "raw:$monitor" "$wav" --tolerance-ms 2

# A first play that comes once the stream has stood corked at the prompt
# keeps the sound device: no notice that sound went off. With no other client
# on the server (the monitor's recording included), so the sink starts with
# this stream, as on a desktop that suspends an idle sink.
tx kill-server 2>/dev/null || true
stop_pids "$PULSE_KEEPALIVE_PID"
PULSE_KEEPALIVE_PID=""
rm -f "$work/status"
tmux_start 80 25
to_prompt =0:
sleep 7  # the stream settles and is corked
type_to =0: KRT
type_to =0: -
wait_for =0: "(press a key to stop the repetition)"
sleep 5
# Before the key, which clears a notice.
if tx capture-pane -p -t =0: | grep -F "Sound is"; then
  echo "FAIL: the first play after a wait at the prompt lost the sound device"
  exit 1
fi
tx send-keys -t =0: x
sleep 4
type_to =0: end
expect_exit 0
echo "ok: a first play after the stream stood corked keeps the sound device"
