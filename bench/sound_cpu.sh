#!/usr/bin/env bash
# Benchmark, not a test: what repeating sound costs the program, with each sink.
#   CPU: the process's CPU time (all threads, from /proc) per second of E "+"
#        repeating, as a share of one core. The sound server's own CPU is shown
#        for the device run too.
#   Latency: from the Enter of a "+" to its first sample reaching the sink: the
#        first nonzero sample seen in the null sink's monitor (device) or in the
#        WAV file (wav). It includes tmux passing the key on and, for the
#        device, the monitor's 10 ms recording fragments, so it is an upper bound.
# Usage: bench/sound_cpu.sh path/to/varnolt [SECONDS] [ROUNDS]
set -euo pipefail
BIN=${1:?usage: sound_cpu.sh path/to/varnolt [SECONDS] [ROUNDS]}
BIN=$(realpath "$BIN")
SECONDS_OF_SOUND=${2:-20}
ROUNDS=${3:-5}
scripts=$(cd "$(dirname "$0")/../tests/scripts" && pwd)
source "$scripts/lib_tmux.sh"
source "$scripts/lib_pulse.sh"

rec_pid=""
cleanup() {
  tmux_cleanup
  [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null
  pulse_stop
}
trap cleanup EXIT

# CPU seconds used so far by every thread of PID (nanosecond schedstat counters).
cpu_seconds() {
  cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%.6f\n", ns / 1e9}'
}
now() { date +%s.%N; }

program_pid() {
  local shell
  shell=$(tx display-message -p -t 0 '#{pane_pid}')
  for _ in $(seq 1 50); do
    pgrep -P "$shell" -x varnolt && return 0
    sleep 0.1
  done
  return 1
}

to_prompt() {
  expect_text "Press any key" >/dev/null
  tx send-keys -t 0 Space
  sleep 0.3
  tx send-keys -t 0 Space
  expect_text "Enter  NDB IDENT" >/dev/null
}

# Sends Enter after a typed "+" and waits for the first nonzero sample to
# appear in FILE (s16le samples after SKIP header bytes). A sink may write
# ahead and rewrite what it wrote, so each look reads from a second before the
# end the file had at the Enter: all silence, the last pass ended before that.
latency_ms() {
  local file=$1 skip=$2
  python3 - "$file" "$skip" "$socket" <<'PY'
import os, struct, subprocess, sys, time
path, skip, socket = sys.argv[1], int(sys.argv[2]), sys.argv[3]
start = max(os.path.getsize(path) - 96000, skip) & ~1
subprocess.run(["tmux", "-L", socket, "send-keys", "-t", "0", "-l", "+"], check=True)
t0 = time.monotonic()
subprocess.run(["tmux", "-L", socket, "send-keys", "-t", "0", "Enter"], check=True)
with open(path, "rb") as f:
    while time.monotonic() - t0 < 5:
        f.seek(start)
        data = f.read()
        data = data[: len(data) & ~1]
        if any(struct.unpack(f"<{len(data) // 2}h", data)):
            print(f"{(time.monotonic() - t0) * 1000:.1f}")
            break
        time.sleep(0.001)
    else:
        print("none")
PY
}

# One run: E "+" repeating for SECONDS_OF_SOUND, then ROUNDS stops and restarts.
measure() {
  local mode=$1 file="" skip=0 args=""
  case $mode in
    mute) args="--mute" ;;
    wav) file="$work/sound.wav" skip=44 args="--wav $file" ;;
    device) file="$PULSE_DIR/monitor.raw" ;;
  esac
  rm -f "$work/status"
  tmux_start 80 25 $args
  local pid server_before=0
  pid=$(program_pid)
  to_prompt
  type_line E
  type_line +
  expect_text "(press a key to stop the repetition)" >/dev/null
  sleep 1
  local c0 t0 c1 t1
  [ "$mode" = device ] && server_before=$(cpu_seconds "$PULSE_PID")
  c0=$(cpu_seconds "$pid") t0=$(now)
  sleep "$SECONDS_OF_SOUND"
  c1=$(cpu_seconds "$pid") t1=$(now)
  local line
  line=$(python3 -c "c=($c1-$c0)/($t1-$t0); print(f'{c*1000:.2f} ms CPU per s of sound ({c*100:.3f}% of one core)')")
  if [ "$mode" = device ]; then
    line+=$(python3 -c "print(f', sound server {($(cpu_seconds "$PULSE_PID")-$server_before)/($t1-$t0)*100:.3f}%')")
  fi
  local latencies=""
  if [ -n "$file" ]; then
    for _ in $(seq "$ROUNDS"); do
      tx send-keys -t 0 x
      sleep 3.6  # to the end of the pass it falls in and of its whole rest
      latencies+="$(latency_ms "$file" "$skip") "
      sleep 0.5
    done
    line+=", latency Enter to first sample: $latencies ms"
  fi
  tx send-keys -t 0 x
  sleep 2
  type_line end
  expect_exit 0 >/dev/null
  tx kill-server
  printf '%-7s %s\n' "$mode:" "$line"
}

echo "varnolt sound cost: E + at tempo 150, ${SECONDS_OF_SOUND} s of repetition per sink"
measure mute
measure wav
pulse_start
pulse_keep_running
parec --device=null.monitor --latency-msec=10 --format=s16le --rate=48000 --channels=1 --raw \
  >"$PULSE_DIR/monitor.raw" &
rec_pid=$!
until [ -s "$PULSE_DIR/monitor.raw" ]; do sleep 0.1; done
measure device
