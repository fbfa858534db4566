#!/usr/bin/env bash
# Every session of tests/screen_cases.txt marked "both", run on the real binary
# in tmux at 80x25 and compared with its golden screen, text and colours
# (blink included); a few again at 100x30 and at the minimum 80x24.
set -uo pipefail
BIN=${1:?usage: screens_test.sh path/to/varnolt}
here=$(cd "$(dirname "$0")" && pwd)
cases=$here/../screen_cases.txt
jobs=$(($(nproc) > 8 ? 8 : $(nproc)))

list() {
  grep -v '^#' "$cases" | while IFS= read -r line; do
    [ -z "$line" ] && continue
    IFS='|' read -r name from runs _ <<<"$line"
    script=${line#*|*|*| }
    name=${name// /} from=${from// /} runs=${runs// /}
    [ "$runs" = both ] || continue
    printf '%s\0%s\0%s\0' "$name" "$from" "$script"
  done
}

run_all() {
  local size=$1
  shift
  list | xargs -0 -n 3 -P "$jobs" bash -c '
    name=$1 from=$2 script=$3
    if [ $# -gt 3 ]; then shift 3; fi
    bash "$0/run_case.sh" "$BIN" "$SIZE" "$name" "$from" "$script"' "$here" \
    | tee -a "$log"
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
export BIN
SIZE=80x25 run_all 80x25 || true
for size in 100x30 80x24; do
  for name in startup_first_prompt key help_reverse convert_cq_cq; do
    line=$(grep "^$name " "$cases")
    IFS='|' read -r _ from _ _ <<<"$line"
    bash "$here/run_case.sh" "$BIN" "$size" "$name" "${from// /}" "${line#*|*|*| }" | tee -a "$log"
  done
done
passed=$(grep -c '^ok:' "$log")
failed=$(grep -c '^FAIL:' "$log")
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
