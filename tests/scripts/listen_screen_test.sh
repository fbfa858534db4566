#!/usr/bin/env bash
# --listen --screen in a real terminal (tmux): a recording played at its own
# pace with its panel, keying and ident, q leaving the summary on the normal
# screen; a terminal too small says so and waits; live, a recording played
# into the private sound server's null sink and heard on its monitor, with
# the keys (p, Up/Down, Enter, s) and Ctrl-C, the terminal restored each time.
set -uo pipefail
BIN=${1:?usage: listen_screen_test.sh path/to/varnolt}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")  # the test runs in its own folder
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib_tmux.sh"
source "$here/lib_pulse.sh"
require_tools "tmux pulseaudio pulseaudio-utils sox python3" tmux pulseaudio pactl paplay sox python3
pulse_session_traps
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pane() { tx capture-pane -p -t 0; }
alternate_screen() { tx display-message -p -t 0 '#{alternate_on}'; }

"$BIN" --render +KRT --wav "$work/krt.wav" || exit 1
cd "$work" || exit 1

# A recording: its panel once it has been read, q, the summary, status 0.
tmux_start 80 24 --listen krt.wav --screen
expect_text "krt.wav  0:0" || fail "no status line"
expect_text "3000 Hz" || fail "no waterfall scale"
for _ in $(seq 300); do pane | grep -q "end of the recording" && break; sleep 0.1; done
pane | grep -q "end of the recording" || fail "never came to the end"
pane | grep -qE '^>1 +[0-9]+ Hz .* positive ' || fail "no panel: $(pane)"
pane | grep -q "heard KRT  ident KRT" || fail "no ident in the panel"
pane | grep -qE '^    .*___ _ ___   _ ___ _   ___' || fail "no keying line"
tx send-keys -t 0 q
expect_exit 0 || fail "q: not 0"
[ "$(alternate_screen)" = 0 ] || fail "q: still on the full screen"
pane | grep -qE '^krt.wav: [0-9.]+ s, 1 signal' || fail "q: no summary: $(pane)"
tx kill-server 2>/dev/null

# Too small: the trainer's line, until it is large enough.
rm -f "$work/status"
tmux_start 60 20 --listen krt.wav --screen
expect_text "Please make the terminal at least 80x24 (it is 60x20)." || fail "too small"
tx resize-window -t 0 -x 80 -y 24
expect_text "3000 Hz" || fail "not drawn once large enough"
# Quit before an ident was read: 1, as for a recording where none is.
tx send-keys -t 0 q
expect_exit 1 || fail "too small, then q"
tx kill-server 2>/dev/null

# Live from the null sink's monitor.
pulse_start || exit 1
pulse_keep_running
keying=$("$BIN" --convert KRT | head -n 1 | sed 's/^ //; s/ *?.*//; s/ /./g')
python3 "$here/beacon_audio.py" "$work/raw" --rate 48000 --seconds 30 --snr 20 \
  --beacon "$keying/8/1020/pos" &&
  sox -t raw -e floating-point -b 32 -r 48000 -c 1 "$work/raw" -b 16 -e signed "$work/live.wav" ||
  { echo "FAIL: cannot make the recording"; exit 1; }
rm -f "$work/status"
tmux_start 80 24 --listen --source null.monitor --screen
expect_text " live null.monitor" || fail "live: no status line"
for _ in $(seq 50); do pactl list short source-outputs | grep -q . && break; sleep 0.1; done
paplay --device=null "$work/live.wav"
# Live pieces are read every 10 s, and a sanitizer's build on a loaded
# machine reads them slowly: up to 30 s for the last one.
for _ in $(seq 300); do pane | grep -q "ident KRT" && break; sleep 0.1; done
pane | grep -q "ident KRT" || fail "live: no ident on the screen: $(pane)"
pane | grep -qE '^ +v' || fail "live: no marker over the tone"
tx send-keys -t 0 p
expect_text "PAUSED" || fail "live: p"
tx send-keys -t 0 p Down Up s
expect_text "Saved ./00-" || fail "live: s"
ls "$work"/00-*_KRT.png >/dev/null 2>&1 || fail "live: no picture saved"
tx send-keys -t 0 Enter
expect_text "Playing KRT" || fail "live: Enter"
tx send-keys -t 0 C-c
expect_exit 130 || fail "live: Ctrl-C"
[ "$(alternate_screen)" = 0 ] || fail "Ctrl-C: still on the full screen"
pane | grep -qE 'null.monitor: [0-9.]+ s, 1 signal' || fail "Ctrl-C: no summary: $(pane)"

[ "$failures" -eq 0 ] && echo "listen screen: all passed"
[ "$failures" -eq 0 ]
