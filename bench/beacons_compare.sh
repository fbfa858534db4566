#!/usr/bin/env bash
# Reading a 100 000-row beacon list and matching the readings of a heard
# "FA=" against it near 440 kHz: the whole varnolt run beside Python's csv
# module and mawk doing the same on the same file (mawk splits at every comma,
# quotes or not: a floor, not a real reader). Medians of --runs, wall time
# from start to exit. A benchmark, not a test.
#
# Usage: bench/beacons_compare.sh [--bin PATH] [--runs N] [--rows N]
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
bin="$repo/build/varnolt"
runs=21
rows=100000
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=${2:?--bin needs a path}; shift 2 ;;
    --runs) runs=${2:?--runs needs a count}; shift 2 ;;
    --rows) rows=${2:?--rows needs a count}; shift 2 ;;
    -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "beacons_compare.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
[ -x "$bin" ] || { echo "beacons_compare.sh: no binary at $bin (build it first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list="$work/beacons.csv"
python3 "$here/beacon_list_gen.py" "$rows" >"$list"
echo "list: $rows rows, $(($(stat -c %s "$list") / 1024)) kB"

# The median wall time of a command in ms, its output thrown away.
median_ms() {
  python3 - "$runs" "$@" <<'PY'
import statistics, subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    times.append((time.perf_counter() - start) * 1000)
print("%.1f" % statistics.median(times))
PY
}

awk_program='NR > 1 && $0 !~ /^#/ && ($2 == "DRE" || $2 == "DRT" || $2 == "SRE" || $2 == "SRT") {
  d = $1 - 440; if (d < 0) d = -d; if (d <= 1) print d, $0 }'

echo "first lines of each answer:"
"$bin" --solve FA= --beacons "$list" --khz 440 2>/dev/null | head -2 | sed 's/^/  varnolt: /'
python3 "$here/beacons_peer.py" "$list" 440 | head -2 | sed 's/^/  python:  /'
mawk -F, "$awk_program" "$list" | sort -n | head -2 | sed 's/^/  mawk:    /'

with_list=$(median_ms "$bin" --solve FA= --beacons "$list" --khz 440)
without_list=$(median_ms "$bin" --solve FA=)
python_ms=$(median_ms python3 "$here/beacons_peer.py" "$list" 440)
python_start=$(median_ms python3 -c "import csv")
mawk_ms=$(median_ms mawk -F, "$awk_program" "$list")

printf '\n| run (median of %d) | wall time |\n|---|---|\n' "$runs"
printf '| varnolt --solve FA= --beacons LIST --khz 440 | %s ms |\n' "$with_list"
printf '| varnolt --solve FA= (no list: start-up and solving) | %s ms |\n' "$without_list"
printf '| python3 csv module, the same lookup | %s ms (start-up alone %s ms) |\n' \
  "$python_ms" "$python_start"
printf '| mawk -F, (no quote handling) | %s ms |\n' "$mawk_ms"
