#!/usr/bin/env python3
"""Compares a tmux pane (capture-pane -e -p) with a golden screen dump.

Both are reduced to rows 1-24: the text, and the colour of every character
that is not a blank (a blank's colour cannot be seen on a black background).
Usage: screen_compare.py CAPTURE GOLDEN   (exit 1 and a diff when they differ)
"""
import re
import sys

ROWS, COLS = 24, 80
# ANSI colour numbers to the text-mode colour numbers the program uses.
ANSI_TO_TEXT = {0: 0, 1: 4, 2: 2, 3: 6, 4: 1, 5: 5, 6: 3, 7: 7}
SYMBOLS = "0123456789abcdefghijklmnopqrstuv"


def from_capture(path):
    text, colours = [], []
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    # tmux writes an attribute only where it changes, so it carries over rows.
    fg, bold, blink = None, False, False
    for line in lines[:ROWS]:
        row, row_colours = "", ""
        for token in re.split(r"(\x1b\[[0-9;]*m)", line):
            m = re.fullmatch(r"\x1b\[([0-9;]*)m", token)
            if m:
                codes = [int(c) if c else 0 for c in m.group(1).split(";")]
                i = 0
                while i < len(codes):
                    c = codes[i]
                    if c == 0:
                        fg, bold, blink = None, False, False
                    elif c == 1:
                        bold = True
                    elif c == 22:
                        bold = False
                    elif c == 5:
                        blink = True
                    elif c == 25:
                        blink = False
                    elif 30 <= c <= 37:
                        fg = ANSI_TO_TEXT[c - 30]
                    elif 90 <= c <= 97:
                        fg = ANSI_TO_TEXT[c - 90] + 8
                    elif c == 39:
                        fg = None
                    elif c == 38 and i + 2 < len(codes) and codes[i + 1] == 5:
                        n = codes[i + 2]
                        fg = ANSI_TO_TEXT[n] if n < 8 else ANSI_TO_TEXT[n - 8] + 8 if n < 16 else 7
                        i += 2
                    i += 1
                continue
            for ch in token:
                colour = 7 if fg is None else fg
                if bold and colour < 8:
                    colour += 8
                if blink:
                    colour += 16
                row += ch
                row_colours += "." if ch == " " else SYMBOLS[colour]
        text.append(row[:COLS].ljust(COLS))
        colours.append(row_colours[:COLS].ljust(COLS, "."))
    while len(text) < ROWS:
        text.append(" " * COLS)
        colours.append("." * COLS)
    return text, colours


def from_golden(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    text = [l[:COLS] for l in lines[:ROWS]]
    start = lines.index("colours") + 1
    colours = []
    for r in range(ROWS):
        colours.append("".join("." if t == " " else c for t, c in zip(text[r], lines[start + r])))
    return text, colours


def main():
    got_text, got_colours = from_capture(sys.argv[1])
    want_text, want_colours = from_golden(sys.argv[2])
    ok = True
    for r in range(ROWS):
        if got_text[r] != want_text[r] or got_colours[r] != want_colours[r]:
            ok = False
            print(f"row {r + 1}:\n  want |{want_text[r]}|\n       |{want_colours[r]}|\n"
                  f"  got  |{got_text[r]}|\n       |{got_colours[r]}|")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
