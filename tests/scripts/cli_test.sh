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

[ "$failures" -eq 0 ]
