#!/usr/bin/env bash
# VARNOLT beside the Morse programs from Debian, in one run: start-up to a full
# first screen in tmux, memory (the proportional set, Pss, judged beside
# morse's; the resident set for information), CPU while sounding into a null
# sink (program and server apart), CPU idle at the prompt (also with --wav and
# --mute), how soon a play is heard, and the length of every element heard at
# the sink's monitor and written to a WAV.
# A benchmark, not a test: it prints figures against the targets and exits 0
# unless it could not measure.
#
# Usage: bench/compare.sh [--bin PATH] [--runs N] [--window SECONDS] [--long]
#   --bin PATH        the binary (default: build-compare/varnolt, brought up to
#                     date first, built as the package is: RelWithDebInfo)
#   --runs N          start-up runs per program (default 15)
#   --window SECONDS  each CPU window and the timing recordings (default 30)
#   --long            record the timing for 10 minutes instead
#   --pipewire        PipeWire's Pulse service as the sound server, not PulseAudio
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
# shellcheck source=bench/lib_bench.sh
. "$here/lib_bench.sh"
# shellcheck source=tests/scripts/lib_pulse.sh
. "$repo/tests/scripts/lib_pulse.sh"

bin=""
runs=15
window=30
timing_seconds=""
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=${2:?--bin needs a path}; shift 2 ;;
    --runs) runs=${2:?--runs needs a count}; shift 2 ;;
    --window) window=${2:?--window needs seconds}; shift 2 ;;
    --long) timing_seconds=600; shift ;;
    --pipewire) export VARNOLT_SOUND_SERVER=pipewire; shift ;;
    -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
timing_seconds=${timing_seconds:-$window}

# PARIS, the usual word for timing Morse; VARNOLT plays it with "+".
ident=PARIS
pattern=".--. .- .-. .. ..."
text_word="PARIS "

die() {
  echo "compare.sh: $*" >&2
  exit 1
}

# --- everything started here is stopped on every way out ---------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/varnolt-bench.XXXXXX")
socket="varnolt-bench-$$"
session=bench
started=()
tmux_up=""

cleanup() {
  stop_pids "${started[@]}"
  [ -n "$tmux_up" ] && tmux -L "$socket" kill-server 2>/dev/null
  pulse_stop_recording
  pulse_stop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Stops PID (one this script started) and waits for it, at most 3 s.
stop_pid() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

# --- what it needs -------------------------------------------------------------

[ "${VARNOLT_SOUND_SERVER:-}" = pipewire ] && extra="pipewire pipewire-pulse wireplumber dbus"
bash "$repo/tools/install-deps" cw cwcp morse tmux pulseaudio pulseaudio-utils sox python3 ${extra:-} \
  </dev/null || die "cannot install the peers"
# The program as it is packaged (the project's default build type), of the
# tree as it is now.
if [ -z "$bin" ]; then
  bin="$repo/build-compare/varnolt"
  echo "Building $bin"
  if ! cmake -S "$repo" -B "$repo/build-compare" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNOLT_TESTS=OFF -DVARNOLT_BENCH=OFF >/dev/null ||
    ! ninja -C "$repo/build-compare" varnolt >/dev/null; then
    die "cannot build $bin"
  fi
fi
[ -x "$bin" ] || die "no program at $bin"
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")

pulse_start </dev/null || die "the private sound server did not start"
server=$PULSE_SERVER_PIDS
tx() { tmux -L "$socket" "$@"; }
# A placeholder window keeps the session; every measured program gets its own.
tx -f /dev/null new-session -d -s "$session" -x 80 -y 25 "sleep 100000" || die "tmux did not start"
tmux_up=1
tx set-option -g default-terminal tmux-256color >/dev/null
tx set-option -g remain-on-exit off >/dev/null

# Opens a window running COMMAND; prints its window id.
open_window() {
  tx new-window -d -P -F '#{window_id}' "exec $1"
}
pane_pid() { tx display-message -p -t "$1" '#{pane_pid}'; }

# wait_text WINDOW TEXT [TENTHS]: until the pane shows TEXT (default 10 s).
wait_text() {
  local window=$1 text=$2 tenths=${3:-100}
  for _ in $(seq "$tenths"); do
    tx capture-pane -p -t "$window" 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  echo "compare.sh: no '$text' on the screen of $window:" >&2
  tx capture-pane -p -t "$window" >&2 2>/dev/null
  return 1
}

type_line() {
  tx send-keys -t "$1" -l -- "$2"
  tx send-keys -t "$1" Enter
}

# Until PID has a playback stream on the server (at most 10 s).
wait_stream() {
  local pid=$1
  for _ in $(seq 100); do
    pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$pid\"" && return 0
    sleep 0.1
  done
  echo "compare.sh: process $pid never opened a sound stream" >&2
  return 1
}

# The share of non-silent samples in SECONDS of the monitor: proof of sound.
monitor_tone_share() {
  local seconds=$1 raw="$work/check.raw"
  pulse_record_monitor "$raw" || return 1
  sleep "$seconds"
  pulse_stop_recording
  python3 -c '
import array, sys
a = array.array("h"); raw = open(sys.argv[1], "rb").read()
a.frombytes(raw[: len(raw) // 2 * 2])
print("%.0f%%" % (100 * sum(1 for s in a if abs(s) > 64) / max(len(a), 1)))' "$raw"
}

# The VARNOLT road from the title to the prompt.
varnolt_to_prompt() {
  local window=$1
  wait_text "$window" "Press any key" || return 1
  tx send-keys -t "$window" Space
  wait_text "$window" "To use VARNOLT" || return 1
  tx send-keys -t "$window" Space
  wait_text "$window" "Enter  NDB IDENT" || return 1
}

# Types the ident and "+", until the repetition has begun.
varnolt_play() {
  local window=$1
  type_line "$window" "$ident"
  wait_text "$window" "? $ident" || return 1
  sleep 0.2
  type_line "$window" "+"
  wait_text "$window" "(press a key to stop the repetition)" || return 1
}

# A key, then until the prompt is back below the hint (the pass ends first).
varnolt_stop() {
  local window=$1
  tx send-keys -t "$window" x
  for _ in $(seq 200); do
    tx capture-pane -p -t "$window" |
      awk '/press a key to stop/ {h = 1} h && /^Enter  NDB IDENT/ {f = 1} END {exit !f}' && return 0
    sleep 0.1
  done
  echo "compare.sh: the repetition did not stop" >&2
  return 1
}

# close_window WINDOW PID: kills the window and makes sure its program is
# gone (cwcp goes on for about 2 s after the hangup).
close_window() {
  local window=$1 pid=$2
  tx kill-window -t "$window" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  sleep 0.5
  kill -KILL "$pid" 2>/dev/null
  return 0
}

# "end" at the prompt; the farewell takes 1.5 s.
varnolt_end() {
  local window=$1 pid=$2
  type_line "$window" end
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  close_window "$window" "$pid"
}

# Until the server has no playback stream left, so one program is heard at a time.
wait_quiet() {
  for _ in $(seq 100); do
    [ -z "$(pactl list short sink-inputs 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  echo "compare.sh: streams still open:" >&2
  pactl list short sink-inputs >&2
  return 1
}

declare -A R  # every figure, by name
field() { awk -v k="$1" '$1 == k {print $2}' "$2"; }

# --- 1. start-up to a full first screen ----------------------------------------

echo "== start-up: $runs runs each, to the settled first screen in an 80x25 tmux window"
echo "BENCH-READY" >"$work/marker"
bench_startup "$socket" "$session" "$runs" \
  "tmux=exec cat $work/marker -" \
  "varnolt=exec $bin" \
  "varnolt-mute=exec $bin --mute" \
  "cwcp=exec cwcp -s pulseaudio" >"$work/startup" </dev/null || die "start-up timing failed"
cat "$work/startup"
while read -r name median _ _ n; do
  R[start_$name]=$median
  R[start_n_$name]=$n
done <"$work/startup"

# --- 2. CPU and memory while sounding, one program at a time -------------------

for _ in $(seq 400); do printf '%s' "$text_word"; done >"$work/text"

# measure_window NAME PID: CPU of PID and of the server over the window, and
# per thread of both, where the time went.
measure_window() {
  local name=$1 pid=$2 cpu
  bench_threads "$pid" >"$work/threads0"
  bench_threads "$server" >"$work/server0"
  cpu=$(bench_cpu_window "$window" "$pid" "$server")
  bench_threads "$pid" >"$work/threads1"
  bench_threads "$server" >"$work/server1"
  read -r "R[cpu_$name]" "R[srv_$name]" "R[wk_$name]" "R[srvwk_$name]" <<<"$cpu"
  printf '%-8s program %7.3f%%  server %7.3f%%  wakeups/s %7.1f / %7.1f\n' "$name" \
    "${R[cpu_$name]}" "${R[srv_$name]}" "${R[wk_$name]}" "${R[srvwk_$name]}"
  bench_threads_delta "$work/threads0" "$work/threads1" "$window"
  bench_threads_delta "$work/server0" "$work/server1" "$window" | sed 's/thread/server/'
}

# record_sounding NAME PID: the window, the memory at its end, the latency the
# null sink was driven at, and a look at the monitor to prove there was sound.
record_sounding() {
  local name=$1 pid=$2
  measure_window "$name" "$pid"
  read -r "R[rss_$name]" "R[hwm_$name]" "R[anon_$name]" "R[file_$name]" "R[shm_$name]" "R[pss_$name]" \
    <<<"$(bench_memory "$pid")"
  R[sinklat_$name]=$(pactl list sinks 2>/dev/null | sed -n 's/.*configured \([0-9]*\) usec.*/\1/p' |
    head -1)
  R[tone_$name]=$(monitor_tone_share 2)
  printf '    RSS %s kB (anon %s, files %s, shared memory %s), HWM %s kB, PSS %s kB; sink latency %s us; tone %s\n' \
    "${R[rss_$name]}" "${R[anon_$name]}" "${R[file_$name]}" "${R[shm_$name]}" "${R[hwm_$name]}" "${R[pss_$name]}" \
    "${R[sinklat_$name]:-?}" "${R[tone_$name]}"
  # What the resident set is made of, for VARNOLT and the peer it is held to.
  case $name in varnolt | morse)
    bench_memory_map "$pid" 15 | awk '{kb = $NF; $NF = ""; item = $0 kb
      if (length(line) + length(item) > 92) { print "      " line ","; line = "" }
      line = line (line == "" ? "" : ", ") item }
      END { if (line != "") print "      " line }' | sed '1s/^      /    by mapping, kB: /'
    ;;
  esac
}

echo "== the server alone: ${window}s"
read -r _ "R[srv_alone]" _ "R[srvwk_alone]" <<<"$(bench_cpu_window "$window" "$server" "$server")"
printf 'server   %7.3f%%  wakeups/s %7.1f\n' "${R[srv_alone]}" "${R[srvwk_alone]}"

echo "== sounding continuously for ${window}s each (CPU in % of one core)"

# VARNOLT: PARIS, "+", repeating until a key; then idle at the prompt.
w=$(open_window "$bin") || die "cannot open a window"
pid=$(pane_pid "$w")
varnolt_to_prompt "$w" || die "VARNOLT did not reach the prompt"
# At the prompt before the first play, once the stream has run the 4 s it
# needs before it may be corked.
sleep 4
echo "== VARNOLT at the prompt before its first play for ${window}s"
measure_window prefirst "$pid"
varnolt_play "$w" || die "VARNOLT did not start playing"
wait_stream "$pid" || die "VARNOLT has no sound stream"
# A beacon's ident repeats for as long as it is listened to: the window is the
# steady repetition, once the first pass has come round and the player writes
# the pattern ahead (PARIS at tempo 150 goes round in about 7 s).
sleep 12
record_sounding varnolt "$pid"
varnolt_stop "$w" || die "VARNOLT did not stop"
sleep 3  # what was queued before the key has sounded
echo "== VARNOLT idle at the prompt for ${window}s"
measure_window idle "$pid"
varnolt_end "$w" "$pid"

# cw reads the text on stdin.
wait_quiet || die "a program did not let go of the server"
cw -s pulseaudio -w 20 <"$work/text" >/dev/null 2>&1 &
pid=$!
started+=("$pid")
wait_stream "$pid" && sleep 1 && record_sounding cw "$pid"
stop_pid "$pid"
wait_quiet || die "a program did not let go of the server"

# morse talks to PulseAudio itself (libpulse-simple) and reads the text on stdin.
morse -w 20 -e <"$work/text" >/dev/null 2>&1 &
pid=$!
started+=("$pid")
wait_stream "$pid" && sleep 1 && record_sounding morse "$pid"
stop_pid "$pid"
wait_quiet || die "a program did not let go of the server"

# cwcp: Enter starts sending the selected mode (letter groups) for 15 minutes.
w=$(open_window "cwcp -s pulseaudio") || die "cannot open a window"
pid=$(pane_pid "$w")
if wait_text "$w" "Exit (F12)"; then
  tx send-keys -t "$w" Enter
  wait_text "$w" "Sending(" && wait_stream "$pid" && sleep 1 && record_sounding cwcp "$pid"
fi
close_window "$w" "$pid"
wait_quiet || die "a program did not let go of the server"

# --- 3. element timing: at the monitor, and in the WAV -------------------------

echo "== timing of every element of $ident, ${timing_seconds}s: at the monitor"
# PulseAudio's null sink hands the 16-bit samples to its monitor unchanged, so
# every sample off silence is tone (an edge begins a few steps off zero);
# PipeWire's graph may leave low noise in the silences.
monitor_threshold=0
[ "${VARNOLT_SOUND_SERVER:-}" = pipewire ] && monitor_threshold=8
raw="$work/monitor.raw"
pulse_record_monitor "$raw" || die "no recording of the monitor"
w=$(open_window "$bin") || die "cannot open a window"
pid=$(pane_pid "$w")
{ varnolt_to_prompt "$w" && varnolt_play "$w"; } || die "VARNOLT did not start playing"
sleep "$timing_seconds"
varnolt_stop "$w" || die "VARNOLT did not stop"
sleep 3
varnolt_end "$w" "$pid"
pulse_stop_recording
bench_elements "raw:$raw" "$pattern" "$monitor_threshold" >"$work/monitor" || die "cannot measure the monitor"
cat "$work/monitor"
if [ "$(field missing "$work/monitor")" != 0 ] || [ "$(field extra "$work/monitor")" != 0 ]; then
  kept="${TMPDIR:-/tmp}/varnolt-bench-monitor.raw"
  mv "$raw" "$kept" && echo "the recording is kept for a look: $kept"
fi
rm -f "$raw"

echo "== the same into --wav"
wav="$work/session.wav"
w=$(open_window "$bin --wav $wav") || die "cannot open a window"
pid=$(pane_pid "$w")
{ varnolt_to_prompt "$w" && varnolt_play "$w"; } || die "VARNOLT did not start playing"
sleep "$timing_seconds"
varnolt_stop "$w" || die "VARNOLT did not stop"
sleep 3
varnolt_end "$w" "$pid"
bench_elements "$wav" "$pattern" 0 >"$work/wav" || die "cannot measure the WAV"
cat "$work/wav"

# --- 4. the other sinks, and how soon a play is heard --------------------------

# sink_costs NAME ARGS: CPU of the program idle at the prompt and sounding
# PARIS "+", with the sound going to a WAV file or nowhere.
sink_costs() {
  local name=$1 args=$2 w pid
  w=$(open_window "$bin $args") || die "cannot open a window"
  pid=$(pane_pid "$w")
  varnolt_to_prompt "$w" || die "VARNOLT $args did not reach the prompt"
  sleep 1
  read -r "R[cpu_idle_$name]" _ "R[wk_idle_$name]" _ <<<"$(bench_cpu_window "$window" "$pid" "$server")"
  varnolt_play "$w" || die "VARNOLT $args did not start playing"
  sleep 1
  read -r "R[cpu_$name]" _ "R[wk_$name]" _ <<<"$(bench_cpu_window "$window" "$pid" "$server")"
  printf '%-8s idle %7.3f%% (wakeups/s %5.1f)  sounding %7.3f%% (wakeups/s %5.1f)\n' "$name" \
    "${R[cpu_idle_$name]}" "${R[wk_idle_$name]}" "${R[cpu_$name]}" "${R[wk_$name]}"
  varnolt_stop "$w" || die "VARNOLT $args did not stop"
  varnolt_end "$w" "$pid"
}
echo "== the other sinks: ${window}s idle and ${window}s sounding each"
sink_costs wav "--wav $work/costs.wav"
sink_costs mute "--mute"

# play_latencies NAME ARGS FILE SKIP: ten times from the prompt, E "+" and
# the time from its Enter to its first sound in FILE (the monitor recording);
# then the key stops it.
play_latencies() {
  local name=$1 args=$2 file=$3 skip=$4 w pid times=() i
  w=$(open_window "$bin $args") || die "cannot open a window"
  pid=$(pane_pid "$w")
  varnolt_to_prompt "$w" || die "VARNOLT did not reach the prompt"
  type_line "$w" E
  wait_text "$w" "? E" || die "VARNOLT did not take E"
  for i in $(seq 10); do
    sleep 2
    tx send-keys -t "$w" -l -- +
    times+=("$(bench_play_latency "$socket" "$w" "$file" "$skip")")
    wait_text "$w" "(press a key to stop the repetition)" || die "no repetition"
    varnolt_stop "$w" || die "VARNOLT did not stop"
  done
  varnolt_end "$w" "$pid"
  R[lat_$name]=$(bench_median "${times[@]}")
  R[latmax_$name]=$(printf '%s\n' "${times[@]}" | sort -g | tail -1)
  echo "$name: Enter to the first sound, ms: ${times[*]}"
}
echo "== how soon a play is heard"
pulse_record_monitor "$work/latency.raw" 2 || die "no recording of the monitor"
play_latencies device "" "$work/latency.raw" 0
pulse_stop_recording

# --- 5. the table ---------------------------------------------------------------

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b + 0 == 0) print "-"; else printf "%.2f", a / b}'; }
verdict() { awk "BEGIN {exit !($1)}" && echo met || echo MISSED; }

s_v=${R[start_varnolt]} s_c=${R[start_cwcp]} s_t=${R[start_tmux]}
mon_err=$(field max_error_ms "$work/monitor")
mon_first=$(field first_error_ms "$work/monitor")
mon_drift=$(field max_drift_ms "$work/monitor")
mon_lost=$(($(field missing "$work/monitor") + $(field extra "$work/monitor")))
wav_err=$(field max_error_samples "$work/wav")
wav_drift=$(field max_drift_ms "$work/wav")
wav_lost=$(($(field missing "$work/wav") + $(field extra "$work/wav")))

echo
echo "VARNOLT beside its peers ($(date -u +%Y-%m-%d), $(nproc) CPUs, window ${window}s)"
printf '| %-38s | %-16s | %-18s | %-6s | %-12s | %-7s |\n' \
  measure VARNOLT peer ratio target verdict
printf '|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..40})" "$(printf -- '-%.0s' {1..18})" \
  "$(printf -- '-%.0s' {1..20})" "$(printf -- '-%.0s' {1..8})" "$(printf -- '-%.0s' {1..14})" \
  "$(printf -- '-%.0s' {1..9})"
row() { printf '| %-38s | %-16s | %-18s | %-6s | %-12s | %-7s |\n' "$@"; }
row "start-up, median ms (vs cwcp)" "$s_v" "cwcp $s_c" "$(ratio "$s_v" "$s_c")" "<= 0.5x" \
  "$(verdict "$s_v <= 0.5 * $s_c")"
row "start-up over tmux's window, ms" "+$(awk -v a="$s_v" -v b="$s_t" 'BEGIN {printf "%.2f", a - b}')" \
  "tmux $s_t" "-" "<= +3 ms" "$(verdict "$s_v - $s_t <= 3")"
row "  (start-up --mute, ms)" "${R[start_varnolt-mute]}" "" "" "" ""
# Memory is judged by the proportional set: a page shared with other
# processes (a library's code in the page cache) counts as its share. The
# resident set counts such pages whole and is shown for information.
row "Pss while sounding, kB" "${R[pss_varnolt]}" "morse ${R[pss_morse]:-?}" \
  "$(ratio "${R[pss_varnolt]}" "${R[pss_morse]:-0}")" "<= 1x" \
  "$(verdict "${R[pss_varnolt]} <= ${R[pss_morse]:-0}")"
row "  (RSS while sounding, kB)" "${R[rss_varnolt]}" "morse ${R[rss_morse]:-?}" \
  "$(ratio "${R[rss_varnolt]}" "${R[rss_morse]:-0}")" "" ""
row "  (HWM, kB)" "${R[hwm_varnolt]}" "morse ${R[hwm_morse]:-?}" \
  "$(ratio "${R[hwm_varnolt]}" "${R[hwm_morse]:-0}")" "" ""
for part in anon file shm; do
  row "  RSS $part, kB" "${R[${part}_varnolt]}" "morse ${R[${part}_morse]:-?}" \
    "$(ratio "${R[${part}_varnolt]}" "${R[${part}_morse]:-0}")" "" ""
done
row "  (Pss while sounding, vs cwcp)" "${R[pss_varnolt]}" "cwcp ${R[pss_cwcp]:-?}" \
  "$(ratio "${R[pss_varnolt]}" "${R[pss_cwcp]:-0}")" "" ""
for peer in morse cw cwcp; do
  target="" ok="" server_target="" server_ok=""
  if [ "$peer" = morse ]; then
    target="<= 0.3x"
    ok=$(verdict "${R[cpu_varnolt]} <= 0.3 * ${R[cpu_morse]:-0}")
    server_target="<= 1x"
    server_ok=$(verdict "${R[srv_varnolt]} <= ${R[srv_morse]:-0}")
  fi
  row "CPU sounding, program % (vs $peer)" "${R[cpu_varnolt]}" "$peer ${R[cpu_$peer]:-?}" \
    "$(ratio "${R[cpu_varnolt]}" "${R[cpu_$peer]:-0}")" "$target" "$ok"
  row "CPU sounding, server % (vs $peer)" "${R[srv_varnolt]}" "$peer ${R[srv_$peer]:-?}" \
    "$(ratio "${R[srv_varnolt]}" "${R[srv_$peer]:-0}")" "$server_target" "$server_ok"
done
row "  server alone, %" "" "${R[srv_alone]}" "" "" ""
row "CPU idle at the prompt, program %" "${R[cpu_idle]}" "" "" "0" \
  "$(verdict "${R[cpu_idle]} == 0")"
row "CPU idle at the prompt, server %" "${R[srv_idle]}" "alone ${R[srv_alone]}" "" "" ""
row "wakeups/s idle (program / server)" "${R[wk_idle]} / ${R[srvwk_idle]}" \
  "alone - / ${R[srvwk_alone]}" "" "<= 1" "$(verdict "${R[wk_idle]} <= 1")"
row "wakeups/s before a play (prog / server)" "${R[wk_prefirst]} / ${R[srvwk_prefirst]}" \
  "" "" "<= 1" "$(verdict "${R[wk_prefirst]} <= 1")"
row "CPU --wav sounding / idle, program %" "${R[cpu_wav]} / ${R[cpu_idle_wav]}" "" "" "" ""
row "CPU --mute sounding / idle, program %" "${R[cpu_mute]} / ${R[cpu_idle_mute]}" "" "" "" ""
row "wakeups/s idle, --wav / --mute" "${R[wk_idle_wav]} / ${R[wk_idle_mute]}" "" "" "" ""
row "play: Enter to sound at the monitor, ms" "${R[lat_device]} (max ${R[latmax_device]})" "" "" \
  "<= 50 ms" "$(verdict "${R[latmax_device]} <= 50")"
row "null sink latency while sounding, us" "${R[sinklat_varnolt]:-?}" \
  "morse ${R[sinklat_morse]:-?}" "" "" ""
row "WAV: max element error, samples" "$wav_err" "" "" "0, no drift" \
  "$(verdict "$wav_err == 0 && $wav_drift == 0 && $wav_lost == 0")"
row "monitor: max element error, ms" "$mon_err" "" "" "<= 1 ms" \
  "$(verdict "$mon_err <= 1 && $mon_lost == 0")"
row "monitor: first element error, ms" "$mon_first" "" "" "<= 1 ms" \
  "$(verdict "${mon_first#-} <= 1")"
row "monitor: drift, max over ${timing_seconds}s, ms" "$mon_drift" "" "" "<= 1 ms" \
  "$(verdict "$mon_drift <= 1")"
row "monitor: lost or split elements" "$mon_lost" "" "" "0" "$(verdict "$mon_lost == 0")"
