#!/usr/bin/env bash
# Resizing at the prompt and while sound plays: a terminal shrunk below 80x24
# shows the notice, and the screen comes back from the model, nothing lost.
set -euo pipefail
BIN=${1:?usage: resize_test.sh path/to/varnolt}
source "$(dirname "$0")/../scripts/lib_tmux.sh"

resize() { tx resize-window -t 0 -x "$1" -y "$2"; }

tmux_start 80 25 --mute
tx set-option -g window-size manual >/dev/null
expect_screen startup_title
tx send-keys -t 0 Space Space
expect_screen startup_first_prompt
resize 70 20
expect_text "Please make the terminal at least 80x24 (it is 70x20)."
resize 100 30
expect_screen startup_first_prompt

type_line KRT
type_line +
expect_text "(press a key to stop the repetition)"
resize 60 10
expect_text "Please make the terminal at least 80x24 (it is 60x10)."
resize 80 25
expect_text " ___ _ ___   _ ___ _   ___    ?    ___ _ ___   _ ___ _   ___    ?    ... ."
tx send-keys -t 0 Space
expect_screen play_krt_stopped
resize 80 24
expect_screen play_krt_stopped
type_line end
expect_exit 0

# Too small, the notice reads whole on as many rows as it needs, and keys wait
# for the screen: "end" typed then does not run unseen.
tx kill-server 2>/dev/null || true
socket="varnolt-test-$$-small"  # a server of its own: the last one may still be on its way out
rm -f "$work/status"
tmux_start 80 25 --mute
tx set-option -g window-size manual >/dev/null
expect_screen startup_title
tx send-keys -t 0 Space Space
expect_screen startup_first_prompt
resize 30 10
expect_text "Please make the terminal at"
expect_text "least 80x24 (it is 30x10)."
type_line end
sleep 2.5  # longer than the farewell
if [ -e "$work/status" ]; then
  echo "FAIL: keys typed while the terminal was too small ran unseen"
  exit 1
fi
echo "ok: the typed line waits while the terminal is too small"
resize 80 25
expect_text "Thanks for using VARNOLT!"
expect_exit 0
