#!/usr/bin/env bash
# Benchmark, not a test: the program's CPU at the prompt and while repeating,
# for each sink (the sound device through a private null sink, --wav, --mute).
#   idle:  CPU share of one core over IDLE seconds at the prompt
#   sound: CPU share of one core over SOUND seconds of the negative of KRT
#   wakeups: context switches of all threads per second, in each phase
# CPU is utime + stime from /proc/PID/stat (clock ticks) and, finer, the
# threads' schedstat run time. The sound server's own share is shown too.
# Usage: bench/sound_idle_cpu.sh path/to/varnolt [IDLE] [SOUND]   (DEVICE_ONLY=1: the device run alone)
set -euo pipefail
BIN=${1:?usage: sound_idle_cpu.sh path/to/varnolt [IDLE] [SOUND]}
BIN=$(realpath "$BIN")
IDLE=${2:-30}
SOUND=${3:-30}
scripts=$(cd "$(dirname "$0")/../tests/scripts" && pwd)
source "$scripts/lib_tmux.sh"
source "$scripts/lib_pulse.sh"
cleanup() {
  tmux_cleanup
  pulse_stop
}
trap cleanup EXIT
tick=$(getconf CLK_TCK)

# "utime+stime ticks  schedstat seconds  context switches" of every thread of PID.
sample() {
  local pid=$1
  local ticks
  ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  local run
  run=$(cat /proc/"$pid"/task/*/schedstat | awk '{ns += $1} END {printf "%.6f", ns / 1e9}')
  local switches
  switches=$(cat /proc/"$pid"/task/*/status |
    awk '/ctxt_switches/ {n += $2} END {print n}')
  echo "$ticks $run $switches"
}

# Prints "CPU% (ticks) CPU% (schedstat) wakeups/s" between two samples over SECONDS.
share() {
  local a=$1 b=$2 seconds=$3
  awk -v a="$a" -v b="$b" -v s="$seconds" -v hz="$tick" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    printf "%6.3f%% %8.4f%% %7.1f", (y[1] - x[1]) / hz / s * 100, (y[2] - x[2]) / s * 100,
      (y[3] - x[3]) / s
  }'
}

wait_text() {
  for _ in $(seq 100); do
    tx capture-pane -p -t 0 | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "no '$1' on the screen" >&2
  exit 1
}

run_mode() {
  local mode=$1
  shift
  rm -f "$work/status"
  tmux_start 80 25 "$@"
  wait_text "Press any key"
  tx send-keys -t 0 Space
  sleep 0.3
  tx send-keys -t 0 Space
  wait_text "Enter  NDB IDENT"
  local pid
  pid=$(pgrep -P "$(tx display-message -p -t 0 '#{pane_pid}')" -f "$BIN" | head -n 1)
  sleep 2
  local a b server_a="" server_b=""
  a=$(sample "$pid")
  [ -n "$PULSE_PID" ] && server_a=$(sample "$PULSE_PID")
  sleep "$IDLE"
  b=$(sample "$pid")
  [ -n "$PULSE_PID" ] && server_b=$(sample "$PULSE_PID")
  local idle idle_server="-"
  idle=$(share "$a" "$b" "$IDLE")
  [ -n "$PULSE_PID" ] && idle_server=$(share "$server_a" "$server_b" "$IDLE")
  tx send-keys -t 0 -l KRT
  tx send-keys -t 0 Enter
  tx send-keys -t 0 -l -- -
  tx send-keys -t 0 Enter
  wait_text "(press a key to stop the repetition)"
  sleep 1
  a=$(sample "$pid")
  [ -n "$PULSE_PID" ] && server_a=$(sample "$PULSE_PID")
  sleep "$SOUND"
  b=$(sample "$pid")
  [ -n "$PULSE_PID" ] && server_b=$(sample "$PULSE_PID")
  local sound sound_server="-"
  sound=$(share "$a" "$b" "$SOUND")
  [ -n "$PULSE_PID" ] && sound_server=$(share "$server_a" "$server_b" "$SOUND")
  tx send-keys -t 0 x
  tx send-keys -t 0 -l end
  tx send-keys -t 0 Enter
  for _ in $(seq 150); do
    [ -s "$work/status" ] && break
    sleep 0.1
  done
  tx kill-server 2>/dev/null || true
  printf "%-7s idle %s   sound %s\n" "$mode" "$idle" "$sound"
  [ -n "$PULSE_PID" ] && printf "%-7s idle %s   sound %s\n" "server" "$idle_server" "$sound_server"
  return 0
}

echo "over ${IDLE} s idle and ${SOUND} s of sound; columns: CPU (ticks), CPU (schedstat), wakeups/s"
# No other stream on the null sink: the server figures are its cost for this
# program alone.
pulse_start
run_mode device
pulse_stop
[ -n "${DEVICE_ONLY:-}" ] && exit 0
run_mode wav --wav "$work/bench.wav"
run_mode mute --mute
