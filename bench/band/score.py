#!/usr/bin/env python3
"""Scores varnolt's --json reading of a generated band against its truth.

  score.py TRUTH.csv RESULT.json [--seconds S --wall W --cpu C --rss KB --pss KB]

A beacon is named when a signal within 0.015 kHz of it reads its ident;
found/total by carrier-to-noise; a confident wrong reading is one at 0.6 or
more that names no beacon there (another ident, or where none is)."""
import csv, json, sys

CONFIDENT = 0.6
BINS = [(0, 5), (5, 10), (10, 15), (15, 20), (20, 26)]


def bare(ident):
    return ident.replace("=", "")


def main():
    truth = list(csv.DictReader(open(sys.argv[1])))
    result = json.loads(open(sys.argv[2]).read().splitlines()[0])
    args = dict(zip(sys.argv[3::2], sys.argv[4::2]))
    signals = result["signals"]
    named = set()
    for i, beacon in enumerate(truth):
        khz = float(beacon["khz"])
        for s in signals:
            if abs(s["khz"] - khz) <= 0.015 and bare(s["ident"]) == beacon["ident"]:
                named.add(i)
    wrong = []
    for s in signals:
        right = any(abs(s["khz"] - float(b["khz"])) <= 0.015 and bare(s["ident"]) == b["ident"]
                    for b in truth)
        if not right and s["confidence"] >= CONFIDENT:
            wrong.append(s)
    print("carrier-to-noise  named/total")
    for low, high in BINS:
        inside = [i for i, b in enumerate(truth) if low <= float(b["cnr_db"]) < high]
        print(f"  {low:2d}-{high if high < 26 else 25:2d} dB        {len([i for i in inside if i in named]):2d}/{len(inside):2d}")
    low = [i for i, b in enumerate(truth) if float(b["cnr_db"]) < 10]
    high = [i for i, b in enumerate(truth) if float(b["cnr_db"]) >= 10]
    print(f"  0-10 dB: {100 * len([i for i in low if i in named]) / max(1, len(low)):.0f}%   "
          f">=10 dB: {len([i for i in high if i in named])}/{len(high)}   all: {len(named)}/{len(truth)}")
    by = {"A1A": [], "A2A": [], "negative": [], "positive": [], "daid": [], "fading": []}
    for i, b in enumerate(truth):
        by[b["emission"]].append(i)
        by[b["polarity"]].append(i)
        if b["daid"] == "1":
            by["daid"].append(i)
        if float(b["qsb_db"]) > 0:
            by["fading"].append(i)
    print("  " + "  ".join(f"{k} {len([i for i in v if i in named])}/{len(v)}" for k, v in by.items()))
    print(f"  signals reported {len(signals)}, confident wrong {len(wrong)}")
    for s in wrong:
        print(f"    wrong: {s['khz']:.2f} kHz {s['ident']} ({s['heard']}, confidence {s['confidence']})")
    for i, b in enumerate(truth):
        if i not in named:
            print(f"    missed: {b['khz']} {b['ident']} {b['emission']} {b['polarity']} "
                  f"cnr {b['cnr_db']} daid {b['daid']} qsb {b['qsb_db']}")
    if "--seconds" in args and "--wall" in args:
        print(f"  time ratio {float(args['--seconds']) / float(args['--wall']):.1f}x real time")
    if "--seconds" in args and "--cpu" in args:
        # What two cores of their own would give: the CPU time shared between them.
        print(f"  CPU {float(args['--cpu']):.1f} s, {2 * float(args['--seconds']) / float(args['--cpu']):.1f}x "
              f"real time on two cores fully used")
    if "--rss" in args:
        print(f"  max RSS {int(args['--rss']) / 1024:.1f} MB", end="")
        if "--pss" in args:
            print(f", max Pss {int(args['--pss']) / 1024:.1f} MB", end="")
        print()


main()
