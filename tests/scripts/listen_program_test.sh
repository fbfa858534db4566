#!/usr/bin/env bash
# varnolt hands --listen to its own listener program, varnolt-listen, beside
# it: the trainer links none of the listener's libraries and holds none of its
# code; without a listener it can run it says why in one line.
set -uo pipefail
BIN=${1:?usage: listen_program_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_listen.sh"
require_tools binutils readelf nm
LISTENER=$(dirname "$BIN")/varnolt-listen

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }
dsp='^lib(fftw3f|soxr|liquid|sndfile)\.so'
trainer=$(needed "$BIN")
[ -n "$trainer" ] || fail "readelf finds no library that $BIN needs"
if grep -E "$dsp" <<<"$trainer"; then fail "varnolt links the listener's libraries (above)"; fi
# The same names are found in the listener, so the check reads what it should.
[ "$(needed "$LISTENER" | grep -cE "$dsp")" = 4 ] ||
  fail "varnolt-listen needs $(needed "$LISTENER" | tr '\n' ' ')"
# The build's binaries keep their symbols: no code of the listener, its
# report or the recording reader is in the trainer.
nm -C "$BIN" >"$work/symbols" 2>&1 || fail "nm: $(head -n 1 "$work/symbols")"
if grep -E 'varnolt::listen::|listenFilesMode|listenLiveMode|openAudioFile|sf_open' "$work/symbols" |
  head -n 5 | grep .; then
  fail "varnolt holds the listener's code (above)"
fi

# A trainer whose listener cannot be run: one line saying why, status 2,
# nothing on stdout. Each case: a folder holding a copy of varnolt, and what
# else is put beside it.
: >"$work/beacon.wav"
cases=(
  "alone||^varnolt: the listener is not installed \(/.*/libexec/varnolt/varnolt-listen: No such file or directory\)$"
  "unrunnable|chmod -x|^varnolt: the listener cannot be run \($work/unrunnable/varnolt-listen: Permission denied\)$"
)
for c in "${cases[@]}"; do
  IFS='|' read -r folder beside pattern <<<"$c"
  mkdir "$work/$folder"
  cp "$BIN" "$work/$folder/varnolt"
  if [ -n "$beside" ]; then
    cp "$LISTENER" "$work/$folder/varnolt-listen"
    $beside "$work/$folder/varnolt-listen"
  fi
  "$work/$folder/varnolt" --listen "$work/beacon.wav" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [ "$status" = 2 ] || fail "$folder: status $status (want 2)"
  [ -s "$work/out" ] && fail "$folder: wrote $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -qE -- "$pattern" "$work/err" ||
    fail "$folder: stderr $(cat "$work/err")"
done

# The listener run on its own does --listen and nothing else.
"$LISTENER" --convert E >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" = 2 ] && [ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" = 1 ] ||
  fail "varnolt-listen --convert E: status $status, $(cat "$work/out" "$work/err")"

[ "$failures" -eq 0 ] && echo "ok: varnolt hands --listen to varnolt-listen and links none of its libraries"
