#!/bin/bash
# The real device path: the error beep through a private PulseAudio server,
# recorded from the null sink's monitor and measured by the sound tests' own
# probe (a 1175 Hz tone of 217.5 ms, within 2 ms).
# Usage: pulse_sink_test.sh BUILD_DIR/varnolt   (uses BUILD_DIR/varnolt_sound_tests)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib_pulse.sh"

tests="$(dirname "${1:?usage: $0 path/to/varnolt}")/varnolt_sound_tests"
if [ ! -x "$tests" ]; then
  echo "pulse_sink_test: $tests is not built" >&2
  exit 1
fi
for tool in pulseaudio pactl pacat parec; do
  if ! command -v "$tool" >/dev/null; then
    echo "pulse_sink_test: $tool is missing (apt-get install pulseaudio pulseaudio-utils)" >&2
    exit 1
  fi
done

rec_pid=""
cleanup() {
  if [ -n "$rec_pid" ] && kill -0 "$rec_pid" 2>/dev/null; then
    kill "$rec_pid" 2>/dev/null
    wait "$rec_pid" 2>/dev/null
  fi
  pulse_stop
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

pulse_start || exit 1
pulse_keep_running
recording="$PULSE_DIR/monitor.raw"
parec --device=null.monitor --latency-msec=10 --format=s16le --rate=48000 --channels=1 --raw \
  >"$recording" &
rec_pid=$!
# The null sink delivers to its monitor only some time after the first stream
# starts: wait until the recording grows, so that it holds all of the beep.
for _ in $(seq 100); do
  [ -s "$recording" ] && break
  sleep 0.1
done
if [ ! -s "$recording" ]; then
  echo "pulse_sink_test: the monitor recording never started" >&2
  exit 1
fi
sleep 0.2

VARNOLT_PULSE_RECORDING="$recording" "$tests" --gtest_filter='PulseDeviceTest.*' \
  --gtest_also_run_disabled_tests
