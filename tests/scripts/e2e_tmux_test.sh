#!/usr/bin/env bash
# The real binary in tmux: the start-up road, a few commands and the farewell,
# compared with the same golden screens the seam tests use.
set -euo pipefail
BIN=${1:?usage: e2e_tmux_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_tmux.sh"

tmux_start 80 25 --mute
expect_screen startup_title
tx send-keys -t 0 Space
expect_screen startup_help
tx send-keys -t 0 Up          # an extended key ends the wait as one key
expect_screen startup_first_prompt
type_line key
expect_screen key
type_line help-
expect_screen help_reverse
type_line b
expect_text "Character 'b' not recognised!  (Please use upper case)"
type_line "A,B"
expect_text "Redo from start"
type_line E
type_line end
expect_exit 0
# The last screen stays on the terminal after the program has gone.
expect_text "  Thanks for using VARNOLT!"
