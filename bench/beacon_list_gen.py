#!/usr/bin/env python3
"""Writes a beacon list of N rows (default 100 000) as the public NDB lists
export it: comma-separated, a header row, quoted locations with commas and
quotes in them, UTF-8 names, a comment line now and then. The same seed gives
the same file. DRE is on 440 kHz, and the other readings of a heard "FA="
(DRT, SRE, SRT) are scattered over the band among the rest."""
import random
import sys

rows = int(sys.argv[1]) if len(sys.argv) > 1 else 100_000
rng = random.Random(13)
letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
places = ["Dresden", "Šternberk", "Drevsjø", "Saint-Rémy, Provence", 'Cap "Nord"', "Łódź",
          "Ålesund", "Zürich", "Kraków", "Dartmouth", "Île d'Yeu", "Málaga"]
itus = ["DEU", "CZE", "NOR", "F", "POL", "S", "SUI", "USA", "E", "G", "I", "HOL"]
out = sys.stdout
out.write("KHz,ID,Sec,LSB,USB,ITU,GSQ,Location,PWR\n")
for i in range(rows - 1):
    if i % 997 == 0:
        out.write("# ---- part %d ----\n" % (i // 997))
    ident = "".join(rng.choice(letters) for _ in range(rng.choice((2, 3, 3))))
    if i % 5000 == 0:
        ident = rng.choice(("DRT", "SRE", "SRT", "DRE"))
    khz = round(rng.uniform(190, 1750), 1)
    offset = rng.choice((400, 1020, 1020, 1025))
    place = rng.choice(places)
    if '"' in place or "," in place:
        place = '"' + place.replace('"', '""') + '"'
    grid = "%s%s%d%d" % (rng.choice("IJKLM"), rng.choice("LMNOP"), rng.randrange(10),
                         rng.randrange(10))
    out.write("%s,%s,%.1f,%d,%d,%s,%s,%s,%d\n" % (khz, ident, rng.uniform(5, 30), offset,
                                                  offset, rng.choice(itus), grid, place,
                                                  rng.choice((15, 25, 50, 100))))
out.write("440,DRE,8.0,1020,1020,DEU,JO61,\"Dresden, Klotzsche\",25\n")
