#!/usr/bin/env bash
# The listener beside multimon-ng on generated beacon recordings: per SNR, the
# beacons read right, positive and negative keying apart; then speed and the
# memory of an 8-hour stream.
#   bash bench/listen/score.sh [--per-snr N] [--seed S] [--build DIR] [--keep DIR] [--no-long]
set -euo pipefail
cd "$(dirname "$0")/../.."
per_snr=24 seed=1 build=build-bench keep="" long=1
while [ $# -gt 0 ]; do
  case "$1" in
    --per-snr) per_snr=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --no-long) long=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
tools/install-deps cmake ninja-build g++ pkg-config libfftw3-dev libsoxr-dev libliquid-dev \
  libsndfile1-dev libbenchmark-dev multimon-ng sox python3 time
if [ ! -x "$build/listen_bench" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=OFF >/dev/null
fi
ninja -C "$build" listen_bench >/dev/null
dir=${keep:-$(mktemp -d)}
mkdir -p "$dir"
[ -n "$keep" ] || trap 'rm -rf "$dir"' EXIT
rm -f "$dir/truth.tsv" "$dir/listener.tsv" "$dir/multimon.tsv"

# In batches of three files per SNR, each deleted once read: the recordings of
# a whole run would fill a small disk.
for ((first = 0; first < per_snr; first += 3)); do
  batch="$dir/batch"
  mkdir -p "$batch"
  count=$((per_snr - first < 3 ? per_snr - first : 3))
  "$build/listen_bench" generate "$batch" "$count" "$((seed * 1000 + first))" "$first"
  "$build/listen_bench" read "$batch"/b*.wav >>"$dir/listener.tsv"
  # multimon-ng reads raw signed 16-bit mono at 22050 Hz; its dit and gap set to the truth.
  tail -n +2 "$batch/truth.tsv" | while IFS=$'\t' read -r file snr pol ident wpm rest; do
    dit=$(python3 -c "print(round(1200 / $wpm))")
    text=$(sox "$batch/$file" -t raw -r 22050 -e signed -b 16 -c 1 - 2>/dev/null |
      multimon-ng -q -c -a MORSE_CW -d "$dit" -g "$dit" -t raw - 2>/dev/null | tr -d '\n' || true)
    printf '%s\t%s\n' "$file" "$text"
  done >>"$dir/multimon.tsv"
  skip=1
  [ -f "$dir/truth.tsv" ] && skip=2  # the header once
  tail -n +"$skip" "$batch/truth.tsv" >>"$dir/truth.tsv"
  rm -rf "$batch"
done

python3 - "$dir" <<'PY'
import collections, sys
d = sys.argv[1]
truth = [l.rstrip('\n').split('\t') for l in open(f'{d}/truth.tsv')][1:]
heard = {}
cpu = audio = 0.0
for line in open(f'{d}/listener.tsv'):
    f = line.rstrip('\n').split('\t')
    name = f[0].split('/')[-1]
    audio += float(f[1]); cpu += float(f[2])
    sigs = []
    for s in f[3:]:
        pol, pitch, h, snr, ids = s.split(':', 4)
        sigs.append((pol, float(pitch), h, ids.split(',') if ids else []))
    heard[name] = sigs
mm = {}
for line in open(f'{d}/multimon.tsv'):
    name, _, text = line.rstrip('\n').partition('\t')
    mm[name] = text.replace('MORSE_CW:', '').replace(' ', '').upper()
ok = collections.defaultdict(lambda: [0, 0, 0])  # (snr, pol) -> listener right, multimon right, total
for name, snr, pol, ident, wpm, pitch, *_ in truth:
    key = (float(snr), pol)
    ok[key][2] += 1
    near = [s for s in heard.get(name, []) if abs(s[1] - float(pitch)) < 20]
    if near:
        s = near[0]
        if s[0] == pol and ((pol == 'pos' and s[3][:1] == [ident]) or (pol == 'neg' and ident in s[3][:8])):
            ok[key][0] += 1
    if ident.rstrip('=') in mm.get(name, ''):
        ok[key][1] += 1
print('| SNR (2.5 kHz) | positive: VARNOLT | positive: multimon-ng | negative: VARNOLT | negative: multimon-ng |')
print('|---:|---:|---:|---:|---:|')
for snr in sorted({k[0] for k in ok}, reverse=True):
    row = [f'{snr:+.0f} dB']
    for pol in ('pos', 'neg'):
        l, m, t = ok[(snr, pol)]
        row += [f'{l}/{t} ({100*l/max(t,1):.0f}%)', f'{m}/{t} ({100*m/max(t,1):.0f}%)']
    print('| ' + ' | '.join(row) + ' |')
print(f'\nlistener: {audio:.0f} s of audio in {cpu:.2f} s ({audio/max(cpu,1e-9):.0f}x real time, one core)')
PY

if [ "$long" = 1 ]; then
  /usr/bin/time -v "$build/listen_bench" long 28800 2>"$dir/time.txt"
  grep -E "Maximum resident" "$dir/time.txt"
fi
