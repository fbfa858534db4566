# Helpers for driving the real binary in a private tmux server.
# Source after setting BIN; call tmux_start COLS ROWS ARGS...

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
golden_dir=$(cd "$here/../golden" && pwd)
work=$(mktemp -d)
socket="varnolt-test-$$"

tmux_cleanup() {
  # Whatever still runs in the panes is killed outright, so that nothing a
  # test started outlives it (two such, spinning, once slowed a whole run).
  local pane
  for pane in $(tmux -L "$socket" list-panes -a -F '#{pane_pid}' 2>/dev/null); do
    pkill -KILL -P "$pane" 2>/dev/null || true
  done
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap tmux_cleanup EXIT

tx() { tmux -L "$socket" "$@"; }

# Skips the test (status 77) unless every tool named after PACKAGES is there;
# PACKAGES says what to install.
require_tools() {
  local packages=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is missing (apt-get install $packages)"
      exit 77
    fi
  done
}

# Starts BIN with the given arguments in a COLSxROWS pane; its exit status is
# written to $work/status when it ends.
tmux_start() {
  local cols=$1 rows=$2
  shift 2
  tx -f /dev/null new-session -d -x "$cols" -y "$rows" \
    "TERM=tmux-256color $BIN $*; echo \$? > $work/status; sleep 600"
  tx set-option -g default-terminal tmux-256color >/dev/null
}

capture() { tx capture-pane -e -p -t 0 > "$work/capture"; }

# Waits until the pane matches tests/golden/NAME.txt (text and colours).
expect_screen() {
  local name=$1
  for _ in $(seq 1 100); do
    capture
    if python3 "$here/screen_compare.py" "$work/capture" "$golden_dir/$name.txt" >/dev/null; then
      echo "ok: screen $name"
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: screen $name"
  python3 "$here/screen_compare.py" "$work/capture" "$golden_dir/$name.txt" || true
  return 1
}

# Waits until the pane's text holds the fixed string TEXT.
expect_text() {
  local text=$1
  for _ in $(seq 1 100); do
    if tx capture-pane -p -t 0 | grep -qF -- "$text"; then
      echo "ok: text '$text'"
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: no text '$text' in:"
  tx capture-pane -p -t 0
  return 1
}

# Waits until the program has ended and checks its exit status.
expect_exit() {
  local want=$1
  for _ in $(seq 1 100); do
    if [ -s "$work/status" ]; then
      local got
      got=$(cat "$work/status")
      if [ "$got" = "$want" ]; then
        echo "ok: exit status $got"
        return 0
      fi
      echo "FAIL: exit status $got, wanted $want"
      return 1
    fi
    sleep 0.1
  done
  echo "FAIL: program did not end"
  return 1
}

type_line() {
  tx send-keys -t 0 -l -- "$1"
  tx send-keys -t 0 Enter
}
