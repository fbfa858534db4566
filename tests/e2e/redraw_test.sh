#!/usr/bin/env bash
# The terminal is drawn only when something on it changed. Every change still
# reaches it, however small and however many presents of an unchanged screen
# came before: the cursor moved alone at the prompt after a refused key, and
# the prompt with its cursor back after a repetition that presented the same
# screen before every element.
set -euo pipefail
BIN=${1:?usage: redraw_test.sh path/to/varnolt}
source "$(dirname "$0")/../scripts/lib_tmux.sh"

cursor() { tx display -p -t 0 '#{cursor_flag} #{cursor_y} #{cursor_x}'; }
# Waits until the cursor matches "FLAG ROW COLUMN" (0-based, as tmux counts; a glob).
expect_cursor() {
  local want=$1 what=$2
  for _ in $(seq 1 100); do
    # shellcheck disable=SC2053
    if [[ $(cursor) == $want ]]; then
      echo "ok: $what"
      return 0
    fi
    sleep 0.05
  done
  echo "FAIL: $what: cursor $(cursor), wanted $want"
  tx capture-pane -p -t 0
  return 1
}

tmux_start 80 25 --mute
expect_screen startup_title
tx send-keys -t 0 Space Space
expect_screen startup_first_prompt
prompt=$(cursor)
read -r _ row col <<<"$prompt"
tx send-keys -t 0 -l KRT
expect_text "? KRT"
expect_cursor "1 $row $((col + 3))" "cursor behind the typed line"
tx send-keys -t 0 F1 Up  # refused, and nothing to recall: the screen stays as it is
sleep 0.3
tx send-keys -t 0 Left Left
expect_cursor "1 $row $((col + 1))" "cursor moved alone after presents that changed nothing"
tx send-keys -t 0 Home
expect_cursor "1 $row $col" "cursor at the start of the line"
tx send-keys -t 0 End Enter
expect_text " ___ _ ___   _ ___ _   ___"

type_line +
expect_text "(press a key to stop the repetition)"
expect_cursor "0 *" "cursor hidden while the repetition sounds"
sleep 1  # several elements, each presenting the same screen
tx send-keys -t 0 Space
expect_screen play_krt_stopped
expect_cursor "1 23 2" "cursor shown at the prompt after the repetition"
type_line end
expect_exit 0
