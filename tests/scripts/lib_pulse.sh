# A private, headless PulseAudio server for tests: a null sink named "null" at
# 48 kHz behind a unix socket in a temporary directory. Source this file, call
# pulse_start (exports PULSE_SERVER), and pulse_stop on every way out.
#   pulse_start            start the server and wait until it answers
#   pulse_restart          the same server again, on the same socket (after a kill)
#   pulse_keep_running     a silent low-latency stream, so new streams start at once
#   pulse_record_monitor F record the null sink's monitor into F ($rec_pid)
#   pulse_stop_recording   stop that recorder
#   pulse_stop             stop what pulse_start and pulse_keep_running started
# With VARNOLT_SOUND_SERVER=pipewire, PipeWire's Pulse service stands in for
# PulseAudio (pipewire, its session manager on a private D-Bus, pipewire-pulse;
# $PULSE_SERVER_PIDS holds them all, $PULSE_PID pipewire-pulse).

PULSE_DIR=""
PULSE_PID=""
PULSE_KEEPALIVE_PID=""
PULSE_SERVER_PIDS=""

pulse_start() {
  PULSE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/varnolt-pulse.XXXXXX") || return 1
  mkdir -p "$PULSE_DIR/runtime" "$PULSE_DIR/home" && chmod 700 "$PULSE_DIR/runtime"
  local socket="$PULSE_DIR/native"
  cat >"$PULSE_DIR/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=null rate=48000 channels=1
set-default-sink null
PA
  export PULSE_SERVER="unix:$socket"
  export PULSE_RUNTIME_PATH="$PULSE_DIR/runtime"
  if [ "${VARNOLT_SOUND_SERVER:-}" = pipewire ]; then
    pulse_start_pipewire
  else
    pulse_restart
  fi
}

pulse_start_pipewire() {
  local runtime="$PULSE_DIR/runtime" pid
  # pipewire-pulse listens in $PULSE_RUNTIME_PATH.
  export PULSE_SERVER="unix:$runtime/native"
  XDG_RUNTIME_DIR="$runtime" HOME="$PULSE_DIR/home" pipewire >"$PULSE_DIR/server.log" 2>&1 &
  PULSE_SERVER_PIDS=$!
  sleep 0.3
  XDG_RUNTIME_DIR="$runtime" HOME="$PULSE_DIR/home" \
    dbus-run-session -- wireplumber >>"$PULSE_DIR/server.log" 2>&1 &
  PULSE_SERVER_PIDS="$PULSE_SERVER_PIDS $!"
  XDG_RUNTIME_DIR="$runtime" HOME="$PULSE_DIR/home" pipewire-pulse >>"$PULSE_DIR/server.log" 2>&1 &
  PULSE_PID=$!
  sleep 0.2
  # The session manager and the D-Bus it runs on, to measure and to stop.
  for pid in $(pgrep -P "$(echo "$PULSE_SERVER_PIDS" | awk '{print $2}')"); do
    PULSE_SERVER_PIDS="$PULSE_SERVER_PIDS $pid"
  done
  PULSE_SERVER_PIDS="$PULSE_SERVER_PIDS $PULSE_PID"
  for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then
      pactl load-module module-null-sink sink_name=null rate=48000 channels=1 >/dev/null &&
        pactl set-default-sink null && sleep 1 && return 0
      break
    fi
    sleep 0.1
  done
  echo "lib_pulse: PipeWire's Pulse service did not start:" >&2
  cat "$PULSE_DIR/server.log" >&2 2>/dev/null
  return 1
}

pulse_restart() {
  # A private runtime directory and home keep it away from any session server.
  XDG_RUNTIME_DIR="$PULSE_DIR/runtime" HOME="$PULSE_DIR/home" \
    pulseaudio -n -F "$PULSE_DIR/server.pa" --daemonize=no --exit-idle-time=-1 --system=no \
    --disallow-exit --use-pid-file=no --log-target=file:"$PULSE_DIR/server.log" \
    >/dev/null 2>&1 &
  PULSE_PID=$!
  PULSE_SERVER_PIDS=$PULSE_PID
  local i
  for i in $(seq 100); do
    if pactl info >/dev/null 2>&1; then return 0; fi
    if ! kill -0 "$PULSE_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "lib_pulse: the test server did not start:" >&2
  cat "$PULSE_DIR/server.log" >&2 2>/dev/null
  return 1
}

pulse_keep_running() {
  pacat --playback --device=null --latency-msec=10 --format=s16le --rate=48000 --channels=1 \
    --raw /dev/zero &
  PULSE_KEEPALIVE_PID=$!
}

# Records the null sink's monitor (s16le, 48 kHz, mono) into FILE in the
# background as $rec_pid, in fragments of LATENCY_MS (10 unless given), and
# waits until the recording has begun: the monitor delivers nothing for a while
# after the first stream starts.
rec_pid=""
pulse_record_monitor() {
  local file=$1 latency=${2:-10}
  parec --device=null.monitor --latency-msec="$latency" --format=s16le --rate=48000 --channels=1 --raw \
    >"$file" &
  rec_pid=$!
  for _ in $(seq 100); do
    [ -s "$file" ] && return 0
    sleep 0.1
  done
  echo "lib_pulse: the monitor recording never started" >&2
  return 1
}

# Ends each process named that still runs (empty names are skipped) and waits for it.
stop_pids() {
  local pid
  for pid in "$@"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  return 0
}

pulse_stop_recording() {
  stop_pids "$rec_pid"
  rec_pid=""
}

pulse_stop() {
  # shellcheck disable=SC2086 # a list of pids
  stop_pids "$PULSE_KEEPALIVE_PID" $PULSE_SERVER_PIDS
  PULSE_KEEPALIVE_PID=""
  PULSE_PID=""
  PULSE_SERVER_PIDS=""
  if [ -n "$PULSE_DIR" ]; then rm -rf "$PULSE_DIR"; fi
  PULSE_DIR=""
}

# For a script that runs the program in tmux (lib_tmux.sh) against this server
# and records its monitor: on every way out, stop the recorder, tmux and the
# server.
pulse_session_cleanup() {
  tmux_cleanup
  pulse_stop_recording
  pulse_stop
}
pulse_session_traps() {
  trap pulse_session_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}
