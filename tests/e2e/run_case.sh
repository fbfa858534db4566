#!/usr/bin/env bash
# One session of tests/screen_cases.txt on the real binary in tmux:
#   run_case.sh BIN COLSxROWS NAME FROM SCRIPT
# FROM is "start" (type at the title) or "prompt" (two keys first).
set -euo pipefail
BIN=$1
size=$2 name=$3 from=$4 script=$5
source "$(dirname "$0")/../scripts/lib_tmux.sh"

tmux_start "${size%x*}" "${size#*x}" --mute
expect_screen startup_title >/dev/null
[ "$from" = prompt ] && tx send-keys -t 0 Space Space
# Type the script as it stands; \n is Enter and \u the Up key.
rest=$script
while [ -n "$rest" ]; do
  case "$rest" in
    '\n'*) tx send-keys -t 0 Enter; rest=${rest:2} ;;
    '\u'*) tx send-keys -t 0 Up; rest=${rest:2} ;;
    *)
      chunk=${rest%%\\*}
      [ "$chunk" = "$rest" ] || [ -n "$chunk" ] || { chunk='\'; }
      tx send-keys -t 0 -l -- "$chunk"
      rest=${rest:${#chunk}}
      ;;
  esac
done
if expect_screen "$name" >"$work/result"; then
  echo "ok: $name at $size"
else
  echo "FAIL: $name at $size"
  cat "$work/result"
  exit 1
fi
