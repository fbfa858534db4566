#!/usr/bin/env bash
# Random keys into the real binary in tmux for a while, then checks that it is
# still running and that the terminal shows exactly the program's screen model.
#   monkey.sh path/to/varnolt [SECONDS]     (default 600)
set -euo pipefail
BIN=${1:?usage: monkey.sh path/to/varnolt [seconds]}
seconds=${2:-600}
source "$(dirname "$0")/lib_tmux.sh"

# Typed lines that reach every command, mixed with random bytes and keys.
words=(KRT X= A+A "CQ CQ" E = A++B + - +X -x t+ t- s100 s31 s300 s150.5 help help- sound key
       quiz q1 q5 q6 q8 q9 q10 a a6 clear start "VUN  SIMA" '"A,B"' A,B abc Ab "" "  ")
keys=(Up Down Left Right Home End DC BSpace Enter Space F1 NPage PPage C-l C-u Escape)

tmux_start 80 25 --mute --screen-dump "$work/model"
expect_screen startup_title >/dev/null
end=$((SECONDS + seconds))
presses=0
while [ $SECONDS -lt $end ]; do
  case $((RANDOM % 4)) in
    0) type_line "${words[RANDOM % ${#words[@]}]}" ;;
    1) tx send-keys -t 0 "${keys[RANDOM % ${#keys[@]}]}" ;;
    2) tx send-keys -t 0 -l -- "$(printf "\\x$(printf %02x $((RANDOM % 94 + 33)))")" ;;
    3) tx send-keys -t 0 -l -- "$(head -c 3 /dev/urandom | tr -d '\000-\037\177' | tr -d 'ec')" ;;
  esac
  presses=$((presses + 1))
  sleep 0.0$((RANDOM % 5))
done
# Let a repetition end and the screen settle, then compare it with the model.
tx send-keys -t 0 Space
sleep 6
tx send-keys -t 0 C-u
sleep 0.5
[ -s "$work/status" ] && { echo "FAIL: the program ended early (status $(cat "$work/status"))"; exit 1; }
capture
cp "$work/capture" "$work/final-capture"
pid=$(tx display -p -t 0 '#{pane_pid}')
pkill -TERM -P "$pid" -f varnolt || true
expect_exit 143
python3 "$here/screen_compare.py" "$work/final-capture" "$work/model"
echo "ok: $presses presses in ${seconds}s, screen matches the model"
