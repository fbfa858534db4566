#!/usr/bin/env bash
# Sound for real: a scripted session sounds the negative of KRT (and of X) into
# a WAV file, repeating until a key stops it. Every tone and silence must last
# exactly its number of 2.5 ms steps, every tone at 1760 Hz, and a Morse
# decoder we did not write must hear what the keying display promises.
set -euo pipefail
BIN=${1:?usage: sound_session_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_tmux.sh"
require_tools "tmux python3 sox multimon-ng" tmux python3 sox multimon-ng
check="python3 $here/wav_check.py"

# What one play request sounds at tempo 150: a 1/n note or rest lasts
# floor(96000 / (150 n)) steps; a note sounds for 7/8 of them and is silent for 1/8.
declare -A SOUND=(
  ["L9 A"]="T62 S8"     # dot, 1/9
  ["L4 A"]="T140 S20"   # dash, 1/4
  ["L1 A1"]="T560 S80"  # the long tone that stands for the gap between repeats
  ["P19"]="S33"         # gap between the elements of a character
  ["P3"]="S213"         # gap between characters
  ["P1"]="S640"
)

# One repetition's requests for "-". KRT's positive is
# "___ _ ___   _ ___ _   ___", its negative "   _ _   ___ _   _ ___   ":
# I, N, A, then the negative's repeat gap, a long tone.
KRT_NEGATIVE=("P3" "L9 A" "P19" "L9 A" "P3" "L4 A" "P19" "L9 A" "P3" "L9 A" "P19" "L4 A" "P3"
  "P19" "L1 A1")
# X's negative "   _ _ _   " sounds as S.
X_NEGATIVE=("P3" "L9 A" "P19" "L9 A" "P19" "L9 A" "P3" "P19" "L1 A1")

# The pass as wav_check.py wants it.
pass_of() {
  local request out=""
  for request in "$@"; do out+="${SOUND[$request]} "; done
  echo "$out"
}
steps_of() {
  local item steps=0
  for item in $(pass_of "$@"); do steps=$((steps + ${item:1})); done
  echo "$steps"
}
# How long to wait after the first sound before pressing the key, so that it
# falls halfway between the first two key polls. The poll comes as the last
# request of a pass starts to sound.
key_delay() {
  local requests=("$@")
  python3 -c "print((1.5 * $(steps_of "$@") - $(steps_of "${requests[-1]}")) * 0.0025)"
}

# Waits until the prompt has come back below the repetition hint.
expect_prompt_after_hint() {
  for _ in $(seq 1 100); do
    if tx capture-pane -p -t 0 | awk '/press a key to stop/ {hint = 1} hint && /^Enter  NDB IDENT/ {found = 1} END {exit !found}'; then
      echo "ok: the prompt is back"
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: the prompt did not come back after the key"
  tx capture-pane -p -t 0
  return 1
}

# Types IDENT and "-" and presses a key during the second repetition: the key
# takes effect at the end of the repetition it falls in, so two are heard.
record_negative() {
  local wav=$1 ident=$2 delay=$3
  rm -f "$work/status"
  tmux_start 80 25 --wav "$wav"
  expect_text "Press any key"
  tx send-keys -t 0 Space
  sleep 0.3
  tx send-keys -t 0 Space
  expect_text "Enter  NDB IDENT"
  type_line "$ident"
  type_line -
  expect_text "(press a key to stop the repetition)"
  sleep "$delay"
  tx send-keys -t 0 x
  expect_prompt_after_hint
  sleep 2  # the last sound of the stopped repetition goes on after the prompt
  type_line end
  expect_exit 0
  tx kill-server 2>/dev/null || true
  $check header "$wav"
}

# The decoder's settings for tempo 150 (dot 155 ms, dash 350 ms). It calls a tone
# a dash from twice its -d unit, which it truncates to 1000/(1000/d) ms: -d 155
# gives a unit of 166 ms, and its smoothing shortens a 350 ms dash to just about
# that limit, so half the dashes come out as dots. -d 125 puts the limit at
# 250 ms. -g 100 ends a character after 200 ms of silence and a word after
# 500 ms. That 500 ms limit also cuts any longer tone: the 1400 ms long tone is
# heard as three dashes, O.
decode() {
  multimon-ng -q -t wav -a MORSE_CW -d 125 -g 100 -y "$1" 2>/dev/null | tr -s ' \n' ' ' | sed 's/ $//'
}

expect_decoded() {
  local wav=$1 want=$2 got
  got=$(decode "$wav")
  echo "multimon-ng hears: '$got'"
  if [ "$got" != "$want" ]; then
    echo "FAIL: multimon-ng heard '$got', wanted '$want'"
    return 1
  fi
  echo "ok: multimon-ng hears '$want'"
}

# Checks the recording exactly, then that the decoder hears WORD once per pass.
check_negative() {
  local wav=$1 word=$2 result passes
  shift 2
  result=$($check expect "$wav" --pass "$(pass_of "$@")" --passes-min 2 --hz 1760) || {
    echo "$result"
    return 1
  }
  echo "$result"
  passes=$(echo "$result" | sed -n 's/.*: \([0-9]*\) passes .*/\1/p')
  expect_decoded "$wav" "$(for _ in $(seq "$passes"); do printf '%s ' "$word"; done | sed 's/ $//')"
}

record_negative "$work/krt.wav" KRT "$(key_delay "${KRT_NEGATIVE[@]}")"
check_negative "$work/krt.wav" "I N A O" "${KRT_NEGATIVE[@]}"
record_negative "$work/x.wav" X "$(key_delay "${X_NEGATIVE[@]}")"
check_negative "$work/x.wav" "S O" "${X_NEGATIVE[@]}"

# The same keying rendered straight to a file must be the recording, sample for
# sample, once the recording's lead-in silence is set aside.
same_samples() {
  python3 - "$1" "$2" <<'PY'
import sys, wave
def samples(path):
    with wave.open(path) as w:
        data = w.readframes(w.getnframes())
    values = [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data), 2)]
    first = next((i for i, v in enumerate(values) if v), len(values))
    last = max((i for i, v in enumerate(values) if v), default=-1)
    return values[first:last + 1]
live, rendered = samples(sys.argv[1]), samples(sys.argv[2])
if live != rendered:
    diff = next((i for i, (a, b) in enumerate(zip(live, rendered)) if a != b), min(len(live), len(rendered)))
    print(f"FAIL: {len(live)} live samples, {len(rendered)} rendered, first difference at {diff}")
    sys.exit(1)
print(f"ok: --render gives the same {len(live)} samples as the live recording")
PY
}
passes=$($check expect "$work/krt.wav" --pass "$(pass_of "${KRT_NEGATIVE[@]}")" --passes-min 2 \
  --hz 1760 | sed -n 's/.*: \([0-9]*\) passes .*/\1/p')
"$BIN" --render -KRT --wav "$work/krt-render.wav" --repeats "$passes"
same_samples "$work/krt.wav" "$work/krt-render.wav"

# The settings commands: each sounds the positive again, one octave up, then at
# the new speed. A key typed with each command stops it after one pass.
rm -f "$work/status"
tmux_start 80 25 --wav "$work/settings.wav"
expect_text "Press any key"
tx send-keys -t 0 Space Space
expect_text "Enter  NDB IDENT"
for line in E + " " t+ " " s100 " "; do
  if [ "$line" = " " ]; then tx send-keys -t 0 Space; sleep 2.5; else type_line "$line"; fi
done
type_line end
expect_exit 0
tx kill-server 2>/dev/null || true
# E's positive is a dot and a whole rest: at tempo 150 the dot sounds 62 steps
# (155 ms) and the rest 640; at tempo 100, 92 and 960.
tones=$($check runs --pitch "$work/settings.wav" | sed -n 's/^\(T[0-9]*\) at .* s \([0-9]*\) Hz$/\1@\2/p' | tr '\n' ' ')
want="T62@1760 T62@3520 T92@3520 "
if [ "$tones" != "$want" ]; then
  echo "FAIL: settings sounded '$tones', wanted '$want'"
  exit 1
fi
echo "ok: t+ and s100 sound the positive an octave up, then at tempo 100: $tones"

# A speed text carries only a tempo: "s150ml" (legato in the music language)
# is not accepted, and E's positive goes on with its dot sounded 62 steps and
# silent 8, then the whole rest. Typed during the first pass, the key that
# stops it and the line join the two plays without a gap.
rm -f "$work/status"
tmux_start 80 25 --wav "$work/speed-text.wav"
expect_text "Press any key"
tx send-keys -t 0 Space Space
expect_text "Enter  NDB IDENT"
type_line E
type_line +
expect_text "(press a key to stop the repetition)"
tx send-keys -t 0 -l -- " s150ml"
tx send-keys -t 0 Enter
sleep 4  # two passes of 711 steps or more, then a key stops the one it falls in
tx send-keys -t 0 Space
expect_prompt_after_hint
sleep 2
type_line end
expect_exit 0
tx kill-server 2>/dev/null || true
$check expect "$work/speed-text.wav" --pass "T62 S8 S640" --passes-min 3 --hz 1760
