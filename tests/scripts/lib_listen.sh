# Helpers for the --listen tests on recordings made here. Source after setting
# BIN; $here, $work (removed on every way out) and require_tools come from
# lib_tmux.sh.
source "$(dirname "${BASH_SOURCE[0]}")/lib_tmux.sh"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The positive keying line of IDENT as --convert draws it, blanks as ".".
keying_of() { "$BIN" --convert "$1" | head -n 1 | sed 's/^ //; s/ *?.*//; s/ /./g'; }

# record FILE RATE CHANNELS "SOX FORMAT" [beacon_audio.py arguments...]
record() {
  local file=$1 rate=$2 channels=$3 format=$4
  shift 4
  python3 "$here/beacon_audio.py" "$work/raw" --rate "$rate" --channels "$channels" "$@" &&
    # shellcheck disable=SC2086
    sox -t raw -e floating-point -b 32 -r "$rate" -c "$channels" "$work/raw" $format "$work/$file"
}

# Runs --listen on each case "FILES|status|stdout pattern|stderr pattern", the
# files named in $work. An empty pattern says the stream stays empty; what
# stderr holds is one line.
check_listen_cases() {
  local c files want outpattern errpattern f status
  local -a args
  for c in "$@"; do
    IFS='|' read -r files want outpattern errpattern <<<"$c"
    args=()
    for f in $files; do args+=("$work/$f"); done
    "$BIN" --listen "${args[@]}" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    [ "$status" = "$want" ] || fail "$files: status $status (want $want)"
    if [ -z "$outpattern" ]; then [ -s "$work/out" ] && fail "$files: wrote $(cat "$work/out")"
    else grep -qE -- "$outpattern" "$work/out" || fail "$files: stdout $(cat "$work/out")"; fi
    if [ -z "$errpattern" ]; then [ -s "$work/err" ] && fail "$files: stderr $(cat "$work/err")"
    else
      [ "$(grep -c . "$work/err")" = 1 ] && grep -qE -- "$errpattern" "$work/err" ||
        fail "$files: stderr $(cat "$work/err")"
    fi
  done
}
