#!/usr/bin/env bash
# The listening screen's CPU beside the listener's, in the real program: a
# recording of SECONDS (default 60, KRT keyed in noise at 48 kHz) played on
# --screen at its own pace in a tmux pane, its CPU (user + system, from
# /proc) at the end; then the same recording read by --listen alone, as fast
# as it goes. What --screen spends more is the screen's, as a share of one core
# over the recording's length (an upper bound: it counts the listener's
# smaller blocks as the screen's).
#   bash bench/listen/screen_cpu.sh [SECONDS] [BUILD]
set -euo pipefail
seconds=${1:-60}
build=${2:-build}
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$root/$build/varnolt
work=$(mktemp -d)
socket="varnolt-bench-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
keying=$("$bin" --convert KRT | head -n 1 | sed 's/^ //; s/ *?.*//; s/ /./g')
python3 "$root/tests/scripts/beacon_audio.py" "$work/raw" --rate 48000 --seconds "$seconds" \
  --snr 10 --beacon "$keying/8/1020/pos"
sox -t raw -e floating-point -b 32 -r 48000 -c 1 "$work/raw" -b 16 -e signed "$work/krt.wav" \
  2>/dev/null

ticks=$(getconf CLK_TCK)
cpu_of() { awk -v t="$ticks" '{ printf "%.3f", ($14 + $15) / t }' "/proc/$1/stat"; }

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 24 \
  "TERM=tmux-256color exec $bin --listen $work/krt.wav --screen"
pane=$(tmux -L "$socket" display-message -p -t 0 '#{pane_pid}')
until tmux -L "$socket" capture-pane -p -t 0 | grep -q "end of the recording"; do sleep 0.2; done
screen_cpu=$(cpu_of "$pane")
tmux -L "$socket" send-keys -t 0 q

start=$(date +%s.%N)
/usr/bin/time -f "%U %S" -o "$work/time" "$bin" --listen "$work/krt.wav" >/dev/null
listen_cpu=$(awk '{ printf "%.3f", $1 + $2 }' "$work/time")
echo "recording: $seconds s (48 kHz)"
echo "--screen, paced: $screen_cpu s CPU; --listen alone: $listen_cpu s CPU"
awk -v s="$screen_cpu" -v l="$listen_cpu" -v d="$seconds" \
  'BEGIN { printf "the screen beside the listener: %.2f s, %.2f%% of one core\n", s - l, 100 * (s - l) / d }'
# The listener as --screen feeds it (50 ms at a time) costs more than in
# --listen's 8192-sample blocks: screen_bench's figures for both, and the model's.
"$root/$build/screen_bench" "$seconds"
