#!/usr/bin/env bash
# Drives the ncurses front end through terminal_demo inside a private tmux server:
# colours and blink, key codes, cursor, notices, the small-terminal notice and
# redraw on resize, Ctrl-L, the screen left behind on leaving, Ctrl-C, SIGHUP,
# end of input and the refusals when there is no terminal.
# Usage: terminal_smoke_test.sh PATH   (terminal_demo, or any binary beside it)
set -u

arg=${1:-}
if [[ $(basename -- "$arg") == terminal_demo ]]; then demo=$arg; else demo=$(dirname -- "$arg")/terminal_demo; fi
if [[ ! -x $demo ]]; then
  echo "SKIP: $demo not built"
  exit 77
fi
demo=$(realpath -- "$demo")
source "$(dirname "$0")/lib_tmux.sh"
require_tools tmux tmux

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Runs the demo under TERM=$1 and records its exit status and whether the tty
# modes came back unchanged, below whatever the demo left on the screen.
cat >"$work/run.sh" <<SCRIPT
trap '' HUP
before=\$(stty -g)
TERM=\$1 "$demo"
rc=\$?
[ "\$before" = "\$(stty -g)" ] && modes=restored || modes=CHANGED
echo "rc=\$rc modes=\$modes" | tee "$work/\$2.result"
# Stays to show the pane, and ends once its terminal is gone.
for _ in \$(seq 600); do [ -t 0 ] || break; sleep 1; done
SCRIPT

pane() { tx capture-pane -p -t "$1"; }
pane_sgr() { tx capture-pane -e -p -t "$1"; }
row() { pane "$1" | sed -n "$2p"; }

# Polls until the pane's text matches the regex (or ~5 s pass); no timing asserted.
wait_for() {
  local session=$1 pattern=$2
  for _ in $(seq 100); do
    pane "$session" | grep -Eq -- "$pattern" && return 0
    sleep 0.05
  done
  return 1
}
expect() {  # session, regex, description
  if wait_for "$1" "$2"; then pass "$3"; else fail "$3 (no match for /$2/)"; pane "$1"; fi
}
start() {  # session, TERM, columns, rows
  tx -f /dev/null new-session -d -s "$1" -x "$3" -y "$4" "bash $work/run.sh $2 $1"
  wait_for "$1" '^TERMINAL DEMO' || { fail "$1: demo did not start"; pane "$1"; }
}

# --- 16 colours, 80x25 ---
start main tmux-256color 80 25
sgr=$(pane_sgr main)
grep -q $'\e\\[93mC14' <<<"$(sed -n 2p <<<"$sgr")" && grep -q $'\e\\[96mC11' <<<"$(sed -n 2p <<<"$sgr")" &&
  grep -q $'\e\\[34mC01' <<<"$(sed -n 2p <<<"$sgr")" && grep -q $'\e\\[31mC04' <<<"$(sed -n 2p <<<"$sgr")" &&
  pass "CGA colours on the bright palette" || fail "colours: $(sed -n 2p <<<"$sgr" | cat -v)"
[[ $(sed -n 3p <<<"$sgr" | grep -o $'\e\\[5m' | wc -l) -ge 16 ]] && pass "colours 16-31 blink" ||
  fail "blink: $(sed -n 3p <<<"$sgr" | cat -v)"
[[ "$(row main 24)" == "$(printf '%79sE' '')" ]] && pass "row 24 column 80 drawn" || fail "row 24: '$(row main 24)'"
[[ -z "$(row main 25)" ]] && pass "model row 25 not shown" || fail "row 25: '$(row main 25)'"
[[ $(tx display -p -t main '#{cursor_flag} #{cursor_y} #{cursor_x}') == "1 5 6" ]] &&
  pass "cursor shown at the model cursor" || fail "cursor: $(tx display -p -t main '#{cursor_flag} #{cursor_y} #{cursor_x}')"

tx send-keys -t main a Enter BSpace C-h Up Down Left Right Home End DC F1 KP5 NPage
tx send-keys -t main -H 1b 5b 31 3b 35 50 7f 0a
expect main '^keys: 97 13 8 8 256 257 258 259 260 261 262 263 263 263 263 8 13$' \
  "keys, typed ahead, decoded in order (unknown sequence as one key)"
tx send-keys -t main Escape
expect main ' 13 27$' "a lone Esc is 27"

tx send-keys -t main n
expect main '^Sound is off: this is a notice' "notice"
[[ $(pane main | grep -n 'Sound is off' | cut -d: -f1) == 25 ]] && pass "notice on row 25" || fail "notice row"

# Too small: a notice only; keys still arrive; the model comes back when big enough.
tx resize-window -t main -x 70 -y 20
expect main '^Please make the terminal at least 80x24' "small-terminal notice"
[[ $(pane main | grep -c .) == 1 ]] && pass "nothing else shown while too small" || fail "small screen: $(pane main)"
tx send-keys -t main x
tx resize-window -t main -x 80 -y 24
expect main ' 120$' "redrawn when big enough, with the key typed meanwhile"
expect main '^TERMINAL DEMO' "title back after resize"

# 24 rows: the notice covers row 24 until the next key.
tx send-keys -t main n
expect main '^Sound is off: this is a notice' "notice over row 24"
tx send-keys -t main z
expect main '^ {79}E$' "row 24 back after the next key"

# Ctrl-L repaints what something else scribbled over, and is no key.
printf '\e[1;1HGARBAGE' >"$(tx display -p -t main '#{pane_tty}')"
wait_for main '^GARBAGE' || fail "could not scribble on the pane"
tx send-keys -t main C-l
expect main '^TERMINAL DEMO' "Ctrl-L redraws"
if pane main | grep -q ' 12 '; then fail "Ctrl-L was delivered as a key"; else pass "Ctrl-L is no key"; fi

# Leaving: the last screen stays, colours included, with the prompt below it.
tx resize-window -t main -x 80 -y 25
tx send-keys -t main q
expect main '^rc=0 modes=restored' "exit status 0, modes restored"
after=$(pane main)
grep -q '^  Thanks for using the demo!' <<<"$after" && grep -q '^C00  C01' <<<"$after" &&
  pass "screen left visible after leaving" || fail "after leaving: $after"
[[ $(grep -n 'Thanks' <<<"$after" | cut -d: -f1) -lt $(grep -n '^rc=0' <<<"$after" | cut -d: -f1) ]] &&
  pass "prompt below the farewell" || fail "order after leaving"
grep -q $'\e\\[93mC14' <<<"$(pane_sgr main)" && pass "colours kept after leaving" || fail "no colours after leaving"

# --- 8 colours: bold stands in for the bright ones ---
start eight screen 80 25
grep -q $'\e\\[1m\e\\[33mC14' <<<"$(pane_sgr eight | sed -n 2p)" && pass "8 colours: bright as bold" ||
  fail "8 colours: $(pane_sgr eight | sed -n 2p | cat -v)"
tx send-keys -t eight C-c
expect eight '^rc=130 modes=restored' "Ctrl-C: status 130, modes restored"

# --- SIGHUP: the pane goes away ---
start hup tmux-256color 80 25
tx kill-session -t hup
for _ in $(seq 100); do [[ -s $work/hup.result ]] && break; sleep 0.05; done
grep -q '^rc=129 modes=' "$work/hup.result" 2>/dev/null && pass "hangup: status 129" ||
  fail "hangup: $(cat "$work/hup.result" 2>/dev/null)"

# --- End of input without a hangup signal: exits instead of spinning ---
if command -v python3 >/dev/null; then
  eof=$(python3 - "$demo" <<'PY'
import os, subprocess, sys, time
master, slave = os.openpty()
child = subprocess.Popen([sys.argv[1]], stdin=slave, stdout=slave, stderr=slave,
                         env=dict(os.environ, TERM="xterm"))
os.close(slave)
time.sleep(0.5)
os.read(master, 65536)
os.close(master)
try:
    print(child.wait(timeout=10))
except subprocess.TimeoutExpired:
    child.kill()
    print("hung")
PY
)
  [[ $eof == 129 ]] && pass "end of input: status 129" || fail "end of input: $eof"
fi

# --- No terminal: one line on stderr, status 2, nothing written to the screen ---
TERM=xterm "$demo" </dev/null >"$work/out" 2>"$work/err"
rc=$?
[[ $rc == 2 && ! -s $work/out && $(wc -l <"$work/err") == 1 ]] &&
  pass "stdin not a terminal: $(cat "$work/err")" || fail "stdin not a terminal: rc=$rc"
# Standard input must be a terminal here, so this one runs in a pane.
tx new-session -d -s redirect -x 80 -y 25 \
  "TERM=xterm '$demo' >'$work/out2' 2>'$work/err2'; echo \$? >'$work/rc2'; sleep 600"
for _ in $(seq 100); do [[ -s $work/rc2 ]] && break; sleep 0.05; done
[[ $(cat "$work/rc2" 2>/dev/null) == 2 && ! -s $work/out2 && $(wc -l <"$work/err2") == 1 &&
   -z $(pane redirect | tr -d '[:space:]') ]] &&
  pass "stdout not a terminal: $(cat "$work/err2")" || fail "stdout not a terminal: $(pane redirect)"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal checks passed"
