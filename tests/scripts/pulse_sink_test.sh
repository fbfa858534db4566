#!/bin/bash
# The real device path: the error beep through a private PulseAudio server,
# recorded from the null sink's monitor and measured by the sound tests' own
# probe (a 1175 Hz tone of 217.5 ms, within 2 ms).
# Usage: pulse_sink_test.sh BUILD_DIR/varnolt   (uses BUILD_DIR/varnolt_sound_tests)
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib_tmux.sh"
require_tools "pulseaudio pulseaudio-utils" pulseaudio pactl pacat parec
source "$here/lib_pulse.sh"

tests="$(dirname "${1:?usage: $0 path/to/varnolt}")/varnolt_sound_tests"
if [ ! -x "$tests" ]; then
  echo "pulse_sink_test: $tests is not built" >&2
  exit 1
fi
pulse_session_traps

pulse_start || exit 1
pulse_keep_running
recording="$PULSE_DIR/monitor.raw"
pulse_record_monitor "$recording" || exit 1
sleep 0.2

VARNOLT_PULSE_RECORDING="$recording" "$tests" --gtest_filter='PulseDeviceTest.*' \
  --gtest_also_run_disabled_tests
