#!/usr/bin/env bash
# --listen with a beacon list: a negative DRE recorded here, heard as "FA=",
# is named DRE first and marked, its cycle time and pitch agreeing with the
# list's row; a beacon near the same frequency whose row says otherwise is
# marked but does not agree.
set -uo pipefail
BIN=${1:?usage: listen_beacons_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_listen.sh"
require_tools "sox python3" sox python3

keying=$(keying_of DRE)
beacon="$keying/7/400/neg/depth=15"
record dre.wav 16000 1 "-b 16 -e signed" --seconds 30 --snr 20 --beacon "$beacon" ||
  { echo "FAIL: cannot make the recording"; exit 1; }
# The recording's own cycle, as the generator keys it.
cycle=$(python3 -c "
import sys; sys.path.insert(0, sys.argv[1]); import beacon_audio
print(round(beacon_audio.keyed_spans(sys.argv[2].replace('.', ' '), 7, 'neg', False)[1], 1))
" "$here" "$keying")
cat >"$work/list.csv" <<CSV
KHz;ID;Sec;LSB;USB;ITU;GSQ;Location
440;DRE;$cycle;400;400;DEU;JO61;Dresden
440,4;SRT;$(python3 -c "print($cycle + 3)");1020;1020;CZE;JO70;Šternberk
1600;DRT;$cycle;400;400;NOR;JP20;far off
CSV

"$BIN" --listen --json "$work/dre.wav" --beacons "$work/list.csv" --khz 440 >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 0 ] || fail "status $status (want 0): $(cat "$work/err")"
python3 - "$work/out" <<'PY' || fail "JSON: $(cat "$work/out")"
import json, sys
signal = json.loads(open(sys.argv[1]).read())["signals"][0]
idents = signal["idents"]
ok = True
def want(what, got, expected):
    global ok
    if got != expected:
        print(f"{what}: {got!r}, want {expected!r}"); ok = False
want("heard", signal["heard"], "FA=")
want("order", [i["ident"] for i in idents], ["DRE", "SRT", "DRT", "SRE"])
dre, srt = idents[0]["beacons"][0], idents[1]["beacons"][0]
want("DRE's row", (dre["khz"], dre["location"]), (440, "Dresden"))
want("DRE agrees", (dre["cycle_agrees"], dre["pitch_agrees"], dre["pitch_sideband"]), (True, True, "lsb"))
want("SRT agrees", (srt["cycle_agrees"], srt["pitch_agrees"]), (False, False))
want("unmarked", (idents[2]["beacons"], idents[3]["beacons"]), ([], []))
sys.exit(0 if ok else 1)
PY

# The text report: the mark after the ident, the comparison beneath it.
"$BIN" --listen "$work/dre.wav" --beacons "$work/list.csv" --khz 440 >"$work/out" 2>"$work/err"
grep -A1 -x '    ident   DRE  440 kHz  Dresden  DEU  JO61' "$work/out" |
  grep -qE "^ +cycle [0-9.]+ s agrees with the list's $cycle s; pitch 40[0-9] Hz agrees with the list's LSB 400 Hz$" ||
  fail "text: $(cat "$work/out")"
grep -qx '    ident   DRT' "$work/out" || fail "DRT, listed far off, is marked: $(cat "$work/out")"

# A list that cannot be used ends the run before any recording is read.
for args in "--beacons $work/missing.csv" "--khz 440" "--beacons $work/dre.wav"; do
  # shellcheck disable=SC2086
  "$BIN" --listen "$work/dre.wav" $args >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" = 2 ] && [ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" = 1 ] ||
    fail "--listen $args: status $status, out $(wc -c <"$work/out") bytes, err: $(cat "$work/err")"
done

[ "$failures" -eq 0 ] && echo "ok: --listen with a beacon list"
[ "$failures" -eq 0 ]
