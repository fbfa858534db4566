#!/usr/bin/env bash
# Ways out other than "end": Ctrl-C, SIGTERM and a closed terminal end the
# program within a second whatever it is doing (sounding, waiting for a key,
# showing the farewell), with the usual 128 + signal status, a complete WAV
# file and the terminal as it was before.
set -euo pipefail
BIN=${1:?usage: signal_exit_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_tmux.sh"
require_tools "tmux python3 procps" tmux python3 pgrep
check="python3 $here/wav_check.py"

# The pane's shell notes the terminal settings before and after the program and
# its exit status, then stays, so the pane can be looked at afterwards.
start() {
  rm -f "$work/status" "$work/stty.before" "$work/stty.after"
  tx -f /dev/null new-session -d -x 80 -y 25 \
    "stty -g > $work/stty.before; TERM=tmux-256color $BIN --wav $work/sound.wav;
     echo \$? > $work/status; stty -g > $work/stty.after; sleep 600"
  expect_text "Press any key"
}

program_pid() {
  local shell pid
  shell=$(tx display-message -p -t 0 '#{pane_pid}')
  for _ in $(seq 1 50); do
    pid=$(pgrep -P "$shell" -f -- "--wav $work/sound.wav" || true)
    if [ -n "$pid" ]; then
      echo "$pid"
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: no program process under the pane's shell $shell" >&2
  return 1
}

to_first_prompt() {
  tx send-keys -t 0 Space
  sleep 0.3
  tx send-keys -t 0 Space
  expect_text "Enter  NDB IDENT"
}

# E then "+": a dot and a whole rest, over and over.
start_sounding() {
  to_first_prompt
  type_line E
  type_line +
  expect_text "(press a key to stop the repetition)"
  sleep 1
}

# Gone, or ended and not yet reaped (a closed terminal takes its shell too).
ended() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null || true)
  [ -z "$state" ] || [ "${state:0:1}" = Z ]
}

# Waits up to a second for PID to end; prints how long it took.
expect_gone_within_a_second() {
  local pid=$1 since=$2
  for _ in $(seq 1 100); do
    if ended "$pid"; then
      echo "ok: ended after $(((($(date +%s%N) - since) / 1000000))) ms"
      return 0
    fi
    sleep 0.01
    if [ $((($(date +%s%N) - since) / 1000000)) -gt 1000 ]; then break; fi
  done
  echo "FAIL: still running a second after the signal"
  return 1
}

expect_status_and_terminal() {
  local want=$1
  for _ in $(seq 1 100); do
    [ -s "$work/stty.after" ] && break
    sleep 0.01
  done
  expect_exit "$want"
  if ! cmp -s "$work/stty.before" "$work/stty.after"; then
    echo "FAIL: terminal settings not restored: $(cat "$work/stty.before") -> $(cat "$work/stty.after")"
    return 1
  fi
  if [ "$(tx display-message -p -t 0 '#{alternate_on} #{cursor_flag}')" != "0 1" ]; then
    echo "FAIL: the pane is left on the alternate screen or without a cursor"
    return 1
  fi
  echo "ok: terminal restored"
}

# One row per way out: NAME  WHEN  HOW  STATUS
#   WHEN: sounding, key_wait (the title's "Press any key"), farewell
#   HOW: ctrl-c (the terminal's interrupt key), term (SIGTERM), hangup (the
#   terminal goes away: the tmux session is killed), or another signal's name
#   for kill: every signal that would end the program ends it the same way
cases=(
  "ctrl-c_while_sounding   sounding  ctrl-c  130"
  "sigterm_while_sounding  sounding  term    143"
  "hangup_while_sounding   sounding  hangup  -"
  "ctrl-c_at_key_wait      key_wait  ctrl-c  130"
  "sigterm_at_key_wait     key_wait  term    143"
  "hangup_at_key_wait      key_wait  hangup  -"
  "ctrl-c_in_farewell      farewell  ctrl-c  130"
  "sigterm_in_farewell     farewell  term    143"
  "hangup_in_farewell      farewell  hangup  -"
  "sigquit_while_sounding  sounding  QUIT    131"
  "sigusr1_at_key_wait     key_wait  USR1    138"
  "sigalrm_in_farewell     farewell  ALRM    142"
  "sigabrt_while_sounding  sounding  ABRT    134"
)

for row in "${cases[@]}"; do
  read -r name when how want <<<"$row"
  echo "== $name"
  # A server of its own: the last one may still be on its way out.
  socket="varnolt-test-$$-$name"
  start
  pid=$(program_pid)
  case $when in
    sounding) start_sounding ;;
    key_wait) ;;
    farewell)
      to_first_prompt
      type_line end
      expect_text "Thanks for using VARNOLT!"
      ;;
  esac
  since=$(date +%s%N)
  case $how in
    ctrl-c) tx send-keys -t 0 C-c ;;
    term) kill -TERM "$pid" ;;
    hangup) tx kill-server 2>/dev/null || true ;;  # the server may be gone before it answers
    *) kill -"$how" "$pid" ;;
  esac
  expect_gone_within_a_second "$pid" "$since"
  if [ "$want" != - ]; then expect_status_and_terminal "$want"; fi
  $check header "$work/sound.wav"
  tx kill-server 2>/dev/null || true
done
