#!/usr/bin/env bash
# Options and refusals that never touch the screen.
set -uo pipefail
BIN=${1:?usage: cli_test.sh path/to/varnolt}
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failures=0

# expect STATUS STDOUT_PATTERN STDERR_LINES -- ARGS...  (stdin and stdout are not a terminal);
# an empty pattern means nothing may be written to stdout.
expect() {
  local want=$1 pattern=$2 errlines=$3
  shift 4
  "$BIN" "$@" </dev/null >"$out" 2>"$err"
  local got=$?
  local lines
  lines=$(wc -l <"$err")
  local stdout_ok=true
  if [ -z "$pattern" ]; then [ -s "$out" ] && stdout_ok=false
  else grep -qE -- "$pattern" "$out" || stdout_ok=false; fi
  if [ "$got" != "$want" ] || ! $stdout_ok || [ "$lines" != "$errlines" ]; then
    echo "FAIL: varnolt $* -> status $got (want $want), stderr $lines lines (want $errlines)"
    sed 's/^/  out: /' "$out"
    sed 's/^/  err: /' "$err"
    failures=$((failures + 1))
  else
    echo "ok: varnolt $*"
  fi
}

expect 0 '^Usage: varnolt' 0 -- --help
expect 0 '^varnolt [0-9]+\.[0-9]+\.[0-9]+$' 0 -- --version
expect 2 '' 1 -- --bogus
expect 2 '' 1 -- --wav
expect 2 '' 1 -- extra-argument
# No terminal to run on: one line, and nothing written to standard output.
expect 2 '' 1 -- --mute
grep -q "not a terminal" "$err" || { echo "FAIL: no reason given"; failures=$((failures + 1)); }

# Jobs done from the command line: the answer on stdout, a reason on stderr.
expect 0 '^DRE$' 0 -- --solve FA=
[ "$(cat "$out")" = $'DRE\nDRT\nSRE\nSRT' ] || { echo "FAIL: --solve FA= listed"; sed 's/^/  out: /' "$out"; failures=$((failures + 1)); }
expect 1 '' 1 -- --solve 'E E='
expect 2 '' 1 -- --solve fa=
expect 2 '' 1 -- --solve ''
expect 2 '' 1 -- --solve
expect 0 '^ ___ _ ___   _ ___ _   ___    \?    ___' 0 -- --convert KRT
# Not a terminal: plain text, no colour codes.
! grep -q $'\e' "$out" || { echo "FAIL: --convert coloured a pipe"; failures=$((failures + 1)); }
expect 1 '' 1 -- --convert Ab
grep -qx "Character 'b' not recognised!  (Please use upper case)" "$err" || { echo "FAIL: --convert Ab gave no message"; failures=$((failures + 1)); }
expect 2 '' 1 -- --convert ''
expect 2 '' 1 -- --convert
expect 2 '' 1 -- --solve FA= --convert KRT

# A beacon list beside --solve: the idents it holds near --khz first, marked; its one
# unreadable row counted on stderr.
list="$(dirname "$0")/../data/beacons.csv"
expect 0 '^DRE  440 kHz  Dresden, Klotzsche  DEU  JO61$' 1 -- --solve FA= --beacons "$list" --khz 440
[ "$(head -1 "$out")" = 'DRE  440 kHz  Dresden, Klotzsche  DEU  JO61' ] ||
  { echo "FAIL: DRE is not first"; failures=$((failures + 1)); }
grep -q '1 row skipped' "$err" || { echo "FAIL: the skipped row is not counted"; failures=$((failures + 1)); }
expect 0 '^\{"heard":"FA=","idents":\[\{"ident":"DRE","beacons":\[\{"khz":440' 1 -- \
  --solve FA= --json --beacons "$list" --khz 440 --khz-tolerance 0.5
printf 'Frequency;Beacon\n440;DRE\n' >"$out.csv"
expect 2 '' 1 -- --solve FA= --beacons "$out.csv"
rm -f "$out.csv"
expect 2 '' 1 -- --solve FA= --beacons "$list.missing"
for args in "--solve FA= --khz 440" "--convert KRT --beacons $list" "--convert KRT --json" \
    "--solve FA= --beacons $list --khz-tolerance 2" "--solve FA= --beacons $list --khz 4x0" \
    "--solve FA= --beacons $list --khz 0" "--solve FA= --beacons"; do
  # shellcheck disable=SC2086
  expect 2 '' 1 -- $args
done

# A list saved as Windows-1252 (not UTF-8): its names shown as UTF-8 in text and
# in JSON, which must not fail on them; a row beyond the bounds --khz is held to
# is skipped, as --khz beyond them is refused.
printf 'KHz;ID;Location\n338;IRE;S\xf6derhamn\n1e308;IRT;Nowhere\n' >"$out.csv"
expect 0 '^IRE  338 kHz  Söderhamn$' 1 -- --solve RA= --beacons "$out.csv"
grep -q '1 row skipped (KHz above 0 and up to 30000' "$err" ||
  { echo "FAIL: the row beyond the bounds: $(cat "$err")"; failures=$((failures + 1)); }
expect 0 '"location":"Söderhamn"' 1 -- --solve RA= --json --beacons "$out.csv"
for khz in 30000.1 1e308 0; do expect 2 '' 1 -- --solve RA= --beacons "$out.csv" --khz $khz; done
expect 0 '^IRE  338 kHz' 1 -- --solve RA= --beacons "$out.csv" --khz 338
rm -f "$out.csv"
# What the command line gives is echoed with its control characters escaped.
expect 2 '' 1 -- $'--bo\033[31mgus'
grep -qxF "varnolt: unknown option '--bo\033[31mgus' (see --help)" "$err" ||
  { echo "FAIL: an escape echoed: $(cat -v "$err")"; failures=$((failures + 1)); }

# --render: a bad value is refused before any file is made.
wav=$(mktemp -u --suffix=.wav)
for bad in "--speed 31" "--speed 256" "--speed 1e2" "--octave 7" "--repeats 0" "--repeats x"; do
  # shellcheck disable=SC2086
  expect 2 '' 1 -- --render -KRT --wav "$wav" $bad
  [ ! -e "$wav" ] || { echo "FAIL: --render $bad left $wav"; rm -f "$wav"; failures=$((failures + 1)); }
done
for args in "--render -KRt --wav $wav" "--render KRT --wav $wav" "--render -KRT" \
    "--render -E_E --wav $wav" "--speed 100 --wav $wav"; do
  # shellcheck disable=SC2086
  expect 2 '' 1 -- ${args//_/ }
  [ ! -e "$wav" ] || { echo "FAIL: $args left $wav"; rm -f "$wav"; failures=$((failures + 1)); }
done
expect 2 '' 1 -- --render -KRt --wav "$wav"
grep -qx "varnolt: Character 't' not recognised!  (Please use upper case)" "$err" ||
  { echo "FAIL: --render -KRt: $(cat "$err")"; failures=$((failures + 1)); }
expect 0 '' 0 -- --render +E --wav "$wav" --repeats 2 --speed 100 --octave 6
python3 "$(dirname "$0")/wav_check.py" header "$wav" >/dev/null ||
  { echo "FAIL: --render wrote a bad file"; failures=$((failures + 1)); }
rm -f "$wav"

# What a WAV file cannot hold is refused before anything is written, and a write
# that fails (here a file size limit, as a full disk would) is reported and its
# partial file removed.
# (Under a file size limit, so that a render that is not refused cannot fill the disk.)
(trap '' XFSZ; ulimit -f 1024
  "$BIN" --render +KRT --wav "$wav" --repeats 999999999 --speed 32 </dev/null >"$out" 2>"$err")
status=$?
if [ "$status" = 2 ] && grep -q "repeats would pass the 4 GiB a WAV file can hold (1860 fit)" "$err" &&
    [ ! -e "$wav" ]; then
  echo "ok: a render a WAV file cannot hold is refused up front"
else
  echo "FAIL: an oversized render -> status $status, $(cat "$err"), file: $(ls "$wav" 2>&1)"
  rm -f "$wav"
  failures=$((failures + 1))
fi
(trap '' XFSZ; ulimit -f 64; "$BIN" --render +KRT --wav "$wav" --repeats 20 </dev/null >"$out" 2>"$err")
status=$?
if [ "$status" = 2 ] && grep -q "^varnolt: cannot write $wav" "$err" && [ ! -e "$wav" ]; then
  echo "ok: a render that cannot be written says why and leaves nothing"
else
  echo "FAIL: a failed render -> status $status, $(cat "$err"), file: $(ls "$wav" 2>&1)"
  rm -f "$wav"
  failures=$((failures + 1))
fi

# Only a new file, an empty one or a WAV file takes the recording; anything else
# is refused before anything is written or the screen starts.
notes=$(mktemp)
echo "my notes" >"$notes"
fifo=$(mktemp -u)
mkfifo "$fifo"
for args in "--render +E --wav $notes" "--wav $notes" "--render +E --wav $fifo" "--wav $fifo" \
    "--render +E --wav /dev/null" "--wav /tmp"; do
  # shellcheck disable=SC2086
  expect 2 '' 1 -- $args
  grep -q "varnolt: .*\(not a regular file\|other than a WAV\)" "$err" ||
    { echo "FAIL: varnolt $args gave no reason"; failures=$((failures + 1)); }
done
[ "$(cat "$notes")" = "my notes" ] || { echo "FAIL: the notes were overwritten"; failures=$((failures + 1)); }
: >"$notes"
expect 0 '' 0 -- --render +E --wav "$notes"
expect 0 '' 0 -- --render +T --wav "$notes"  # a WAV file is replaced
python3 "$(dirname "$0")/wav_check.py" header "$notes" >/dev/null ||
  { echo "FAIL: an empty file or a WAV did not take the recording"; failures=$((failures + 1)); }
rm -f "$notes" "$fifo"
# The name, as the message repeats it, has its escape sequence escaped.
odd="$notes"$'\033'"[31m"
echo "my notes" >"$odd"
expect 2 '' 1 -- --render +E --wav "$odd"
grep -qF "varnolt: $notes\\033[31m holds something other than a WAV file" "$err" ||
  { echo "FAIL: --wav with an escape: $(cat -v "$err")"; failures=$((failures + 1)); }
rm -f "$odd"

# Options that cannot go together, or one given twice, are refused: none is
# dropped silently.
for args in "--mute --wav $wav" "--wav $wav --mute" "--solve FA= --screen-dump $wav" \
    "--convert KRT --screen-dump $wav" "--render +E --wav $wav --screen-dump $wav.txt" \
    "--solve FA= --mute" "--convert KRT --wav $wav" "--render +E --wav $wav --mute" \
    "--wav $wav --wav $wav.2" "--render +E --wav $wav --repeats 2 --repeats 3"; do
  # shellcheck disable=SC2086
  expect 2 '' 1 -- $args
  [ ! -e "$wav" ] || { echo "FAIL: $args left $wav"; rm -f "$wav"; failures=$((failures + 1)); }
done

# The usage lines name every option the list below them explains.
"$BIN" --help >"$out"
for option in $(grep -oE '^  --[a-z-]+' "$out"); do
  sed -n '/^Shows/q;p' "$out" | grep -q -- "$option" ||
    { echo "FAIL: $option is not in the usage lines"; failures=$((failures + 1)); }
done

# Standard output that cannot be written is an error, not success.
for args in "--help" "--version" "--solve FA=" "--convert KRT"; do
  # shellcheck disable=SC2086
  "$BIN" $args >/dev/full 2>"$err"
  status=$?
  if [ "$status" = 2 ] && grep -q "standard output" "$err"; then
    echo "ok: varnolt $args >/dev/full"
  else
    echo "FAIL: varnolt $args >/dev/full -> status $status: $(cat "$err")"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ]
