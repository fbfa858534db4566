#!/usr/bin/env bash
# What the program leaves on the terminal when it ends: the last screen with
# no terminfo padding written out as text (vt100's strings carry "$<2>"), no
# key typed during the farewell handed on to the shell, and a key the line
# cannot hold answered with the bell.
set -euo pipefail
BIN=${1:?usage: terminal_exit_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_tmux.sh"
require_tools "tmux python3" tmux python3

# Runs BIN under TERM=$1; afterwards the pane's shell reads one line for a
# second and notes what it got.
start_as() {
  rm -f "$work/status" "$work/after"
  tx -f /dev/null new-session -d -x 80 -y 25 \
    "TERM=$1 $BIN --mute; echo \$? > $work/status; read -r -t 1 line; echo \"[\$line]\" > $work/after; sleep 600"
  tx set-hook -g alert-bell "run-shell 'touch $work/bell'"
  tx set-option -g bell-action any >/dev/null
  tx set-option -g monitor-bell on >/dev/null
  expect_text "Press any key"
  tx send-keys -t 0 Space
  sleep 0.3
  tx send-keys -t 0 Space
  expect_text "Enter  NDB IDENT"
}

for term in vt100 tmux-256color; do
  echo "== TERM=$term"
  socket="varnolt-test-$$-$term"
  start_as "$term"
  rm -f "$work/bell"
  # An "é" is refused: the bell, and the line is converted as typed before it.
  tx send-keys -t 0 -l -- "Aé"
  sleep 0.3
  if [ ! -e "$work/bell" ]; then
    echo "FAIL: no bell for a key outside printable ASCII"
    exit 1
  fi
  echo "ok: the bell for a key outside printable ASCII"
  tx send-keys -t 0 Enter
  expect_text " _ ___    ?    _ ___"
  type_line end
  expect_text "Thanks for using VARNOLT!"
  tx send-keys -t 0 -l -- "echo typed-in-the-farewell"
  tx send-keys -t 0 Enter
  expect_exit 0
  for _ in $(seq 1 30); do [ -s "$work/after" ] && break; sleep 0.1; done
  if [ "$(cat "$work/after")" != "[]" ]; then
    echo "FAIL: the shell got $(cat "$work/after") typed during the farewell"
    exit 1
  fi
  echo "ok: keys typed during the farewell are not the shell's"
  if tx capture-pane -p -t 0 | grep -F '$<'; then
    echo "FAIL: terminfo padding written out as text"
    exit 1
  fi
  echo "ok: no padding strings on the screen left behind"
  expect_text "Thanks for using VARNOLT!"
  tx kill-server 2>/dev/null || true
done
