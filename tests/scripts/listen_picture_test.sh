#!/usr/bin/env bash
# --listen --picture DIR: a PNG of each signal, named by where it was first
# heard, its pitch and its ident, read back (its size, and its keying bars
# under the strip's bright runs within a dot) from clean positive renders;
# a folder that cannot take pictures refused at the start, and a write that
# fails ending the run with one line and no picture, whole or part, under
# its name.
set -uo pipefail
BIN=${1:?usage: listen_picture_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_listen.sh"
CHECK=$(dirname "$BIN")/picture_check
[ -x "$CHECK" ] || { echo "skipped: $CHECK is not built"; exit 77; }

# IDENT | --render's settings
renders=(
  "KRT|"
  "DRE|--speed 200"
  "NDB|--speed 120 --octave 3"
)
for r in "${renders[@]}"; do
  IFS='|' read -r ident settings <<<"$r"
  # shellcheck disable=SC2086
  "$BIN" --render "+$ident" --wav "$work/$ident.wav" $settings || fail "$ident: cannot render"
  mkdir -p "$work/$ident"
  "$BIN" --listen "$work/$ident.wav" --picture "$work/$ident" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [ "$status" = 0 ] && [ ! -s "$work/err" ] || fail "$ident: status $status, $(cat "$work/err")"
  pictures=("$work/$ident"/*)
  [ "${#pictures[@]}" = 1 ] || fail "$ident: pictures ${pictures[*]}"
  name=$(basename "${pictures[0]}")
  [[ "$name" =~ ^00-00-0[0-9]_[0-9]+Hz_${ident}\.png$ ]] || fail "$ident: named $name"
  "$CHECK" "${pictures[0]}" >"$work/check" || fail "$ident: $(cat "$work/check")"
done

# Not a folder, or none: refused before anything is read.
: >"$work/plain"
cases=(
  "$work/missing|No such file or directory"
  "$work/plain|not a folder"
  "$work/plain/sub|Not a directory"
)
for c in "${cases[@]}"; do
  IFS='|' read -r folder why <<<"$c"
  "$BIN" --listen "$work/KRT.wav" --picture "$folder" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [ "$status" = 2 ] && [ ! -s "$work/out" ] &&
    [ "$(cat "$work/err")" = "varnolt: --picture $folder: cannot write pictures there ($why)" ] ||
    fail "$folder: status $status, $(cat "$work/out") $(cat "$work/err")"
done
# --picture and --screen where they do not go: one line, 2.
for args in "--picture $work" "--screen" "--listen --screen --json" \
  "--listen --screen $work/KRT.wav $work/DRE.wav" "--listen --picture" "--convert KRT --screen"; do
  # shellcheck disable=SC2086
  "$BIN" $args </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" = 2 ] && [ ! -s "$work/out" ] && [ "$(grep -c . "$work/err")" = 1 ] ||
    fail "varnolt $args: status $status, stderr $(cat "$work/err")"
done

# A full disk (a file size limit: the write fails as on one): one line, 2,
# and nothing left in the folder, under the picture's name or beside it.
mkdir "$work/full"
(ulimit -f 8 && exec "$BIN" --listen "$work/KRT.wav" --picture "$work/full") \
  >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" = 2 ] && [ "$(grep -c . "$work/err")" = 1 ] &&
  grep -q "^varnolt: cannot write the picture $work/full/00-00-0[0-9]_[0-9]*Hz_KRT.png (File too large)$" \
    "$work/err" || fail "full disk: status $status, $(cat "$work/err")"
[ -z "$(ls -A "$work/full")" ] || fail "full disk left $(ls -A "$work/full")"

[ "$failures" -eq 0 ] && echo "listen pictures: all passed"
[ "$failures" -eq 0 ]
