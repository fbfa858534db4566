#!/usr/bin/env python3
"""Writes a synthetic beacon recording as raw 32-bit float samples, for sox to
turn into any file format.

  beacon_audio.py OUT --rate HZ --seconds S [--channels N] [--snr DB] [--seed N]
                  [--beacon SPEC]...

SPEC is KEYING/WPM/PITCH/POLARITY[/daid][/depth=DB][/level=DB]: KEYING the positive
keying line of one repetition ("_" a unit of tone, a blank a unit of silence, as
`varnolt --convert` draws it, with "." for a blank so it fits one argument), WPM
its speed, PITCH in Hz, POLARITY "pos" or "neg". A positive beacon is silent
between repetitions (a long dash in that gap with daid); a negative one keys the
opposite: tone where the positive is silent, the carrier dropping by depth dB
(silence when not given), a silence inside its long tone with daid. The
repetition starts at a random point of its cycle. SNR is the strongest beacon's
key-down power against white noise measured in 2.5 kHz; no noise without --snr.
"""
import argparse
import array
import math
import random

GAP_SECONDS = 4.0  # between repetitions
DAID_SECONDS = 1.5  # the long dash, in the middle of the gap
RAMP_SECONDS = 0.004


def keyed_spans(keying, wpm, polarity, daid):
    """One cycle as (start, end) seconds of key down, and the cycle's length."""
    unit = 1.2 / wpm
    spans = []
    pos = 0.0
    for i, ch in enumerate(keying):
        if ch == "_":
            if spans and math.isclose(spans[-1][1], i * unit):
                spans[-1] = (spans[-1][0], (i + 1) * unit)
            else:
                spans.append((i * unit, (i + 1) * unit))
    length = len(keying) * unit
    cycle = length + GAP_SECONDS
    if daid:
        start = length + (GAP_SECONDS - DAID_SECONDS) / 2
        spans.append((start, start + DAID_SECONDS))
    if polarity == "neg":
        inverse = []
        pos = 0.0
        for a, b in spans:
            if a > pos:
                inverse.append((pos, a))
            pos = b
        if pos < cycle:
            inverse.append((pos, cycle))
        spans = inverse
    return spans, cycle


def envelope(spans, cycle, offset, floor, rate, frames):
    """Key level per sample, floor..1, with raised-cosine ramps."""
    env = array.array("f", [floor]) * frames
    ramp = max(1, int(RAMP_SECONDS * rate))
    k = -1
    while (k * cycle - offset) * rate < frames:
        for a, b in spans:
            i0 = int(round((k * cycle + a - offset) * rate))
            i1 = int(round((k * cycle + b - offset) * rate))
            for i in range(max(i0, 0), min(i1, frames)):
                j = min(i - i0, i1 - 1 - i)
                key = 1.0 if j >= ramp else 0.5 - 0.5 * math.cos(math.pi * j / ramp)
                env[i] = floor + (1 - floor) * key
        k += 1
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--rate", type=int, required=True)
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("--channels", type=int, default=1)
    parser.add_argument("--snr", type=float)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--beacon", action="append", default=[])
    args = parser.parse_args()
    rng = random.Random(args.seed)

    beacons = []
    for spec in args.beacon:
        fields = spec.split("/")
        keying, wpm, pitch, polarity = fields[0].replace(".", " "), float(fields[1]), float(
            fields[2]), fields[3]
        options = dict(f.split("=") if "=" in f else (f, "") for f in fields[4:])
        spans, cycle = keyed_spans(keying, wpm, polarity, "daid" in options)
        floor = 10 ** (-float(options["depth"]) / 20) if "depth" in options else 0.0
        amplitude = 0.3 * 10 ** (float(options.get("level", 0)) / 20)
        beacons.append((spans, cycle, pitch, floor, amplitude, rng.uniform(0, cycle)))

    rate = args.rate
    frames = int(args.seconds * rate)
    strongest = max((b[4] for b in beacons), default=0.3)
    sigma = 0.0
    if args.snr is not None:
        noise_in_band = strongest ** 2 / 2 / 10 ** (args.snr / 10)
        sigma = math.sqrt(noise_in_band * (rate / 2) / 2500)
    levels = [(envelope(spans, cycle, offset, floor, rate, frames), pitch, amplitude)
              for spans, cycle, pitch, floor, amplitude, offset in beacons]
    out = array.array("f")
    gauss = rng.gauss
    for i in range(frames):
        tone = 0.0
        for env, pitch, amplitude in levels:
            if env[i]:
                tone += amplitude * env[i] * math.sin(2 * math.pi * pitch * i / rate)
        for _ in range(args.channels):
            out.append(tone + (gauss(0, sigma) if sigma else 0.0))
    with open(args.out, "wb") as f:
        out.tofile(f)


if __name__ == "__main__":
    main()
