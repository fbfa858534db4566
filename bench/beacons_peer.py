#!/usr/bin/env python3
"""The peer of `varnolt --solve FA= --beacons FILE --khz F`: the same list read
with Python's csv module (quotes and all), its columns found by name, and the
four readings of FA= looked up near F, nearest first."""
import csv
import sys

path, khz, tolerance = sys.argv[1], float(sys.argv[2]), 1.0
wanted = ["DRE", "DRT", "SRE", "SRT"]
with open(path, newline="", encoding="utf-8") as f:
    rows = (line for line in f if line.strip() and not line.startswith("#"))
    reader = csv.reader(rows)
    header = [name.strip().lower() for name in next(reader)]
    at_khz, at_id = header.index("khz"), header.index("id")
    near = {ident: [] for ident in wanted}
    for row in reader:
        try:
            f_khz, ident = float(row[at_khz]), row[at_id].upper()
        except (ValueError, IndexError):
            continue
        if ident in near and abs(f_khz - khz) <= tolerance:
            near[ident].append((abs(f_khz - khz), row))
listed = sorted((min(near[i])[0], n, i) for n, i in enumerate(wanted) if near[i])
for _, _, ident in listed:
    print(ident, " ".join(sorted(near[ident])[0][1]))
for ident in wanted:
    if not near[ident]:
        print(ident)
