#!/usr/bin/env python3
"""Measures recorded Morse: the runs of tone and silence, to the sample.

Recordings are 48 kHz mono s16: a WAV file, or headerless s16le written as
raw:PATH (what parec records from a monitor). One step is 2.5 ms, 120 samples.

  wav_check.py header FILE.wav
      the header is a 48 kHz mono 16-bit PCM one and its sizes match the file
  wav_check.py runs FILE
      prints the runs, in steps
  wav_check.py expect FILE --pass "S213 T62 S8 ..." [--passes-min N] [--hz F]
                          [--tolerance-ms MS] [--threshold N]
      after the leading silence the recording is that pass, again and again,
      with nothing left over; tones at F Hz (within 1 Hz)
  wav_check.py compare FILE FILE [--tolerance-ms MS] [--threshold N]
      the two recordings' runs, element by element: the largest difference
      of an element's length and the drift (how far the last element's start
      has moved against the first's)

Exit status 0 when the check holds, 1 when it does not, 2 on bad input.
"""
import argparse
import struct
import sys
import wave

RATE = 48000
STEP = 120  # samples in 2.5 ms


def read_samples(name):
    if name.startswith("raw:"):
        with open(name[4:], "rb") as f:
            data = f.read()
    else:
        with wave.open(name, "rb") as w:
            if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, RATE):
                sys.exit(f"{name}: not 48 kHz mono 16-bit")
            data = w.readframes(w.getnframes())
    count = len(data) // 2
    return struct.unpack(f"<{count}h", data[: count * 2])


def runs_of(samples, threshold=0):
    """[tone, start, length] for each maximal run; tone is |sample| > threshold.

    With a threshold, the dips where the square wave passes through the band
    are not silence: a quiet stretch inside a tone shorter than 1 ms is bridged.
    """
    runs = []
    for i, s in enumerate(samples):
        tone = abs(s) > threshold
        if runs and runs[-1][0] == tone:
            runs[-1][2] += 1
        else:
            runs.append([tone, i, 1])
    if threshold > 0:
        bridged = []
        for run in runs:
            if (not run[0] and run[2] < RATE // 1000 and bridged and bridged[-1][0]
                    and run is not runs[-1]):
                bridged[-1][2] += run[2]
            elif bridged and bridged[-1][0] == run[0]:
                bridged[-1][2] += run[2]
            else:
                bridged.append(list(run))
        runs = bridged
    return runs


def inner_runs(runs, name):
    """The runs from the first tone to the last, with the silence around them."""
    if not any(r[0] for r in runs):
        sys.exit(f"{name}: no tone at all")
    first = next(i for i, r in enumerate(runs) if r[0])
    last = max(i for i, r in enumerate(runs) if r[0])
    lead = runs[first - 1][2] if first > 0 else 0
    tail = runs[last + 1][2] if last + 1 < len(runs) else 0
    return runs[first:last + 1], lead, tail


def zero_crossing_hz(samples):
    """Hertz from the first to the last falling zero crossing, between samples."""
    crossings = []
    for i in range(1, len(samples)):
        a, b = samples[i - 1], samples[i]
        if a >= 0 > b:
            crossings.append(i - 1 + a / (a - b))
    if len(crossings) < 2:
        return 0.0
    return (len(crossings) - 1) * RATE / (crossings[-1] - crossings[0])


def parse_pass(text):
    """'S213 T62 S8 S33' -> [(False, 213), (True, 62), (False, 41)]: like runs merge."""
    merged = []
    for item in text.split():
        tone, steps = item[0] == "T", int(item[1:])
        if item[0] not in "TS" or steps <= 0:
            sys.exit(f"bad pass item {item!r}")
        if merged and merged[-1][0] == tone:
            merged[-1] = (tone, merged[-1][1] + steps)
        else:
            merged.append((tone, steps))
    return merged


def steps(samples_count):
    return f"{samples_count / STEP:g}"


def cmd_header(args):
    with open(args.file, "rb") as f:
        data = f.read()
    if len(data) < 44 or data[0:4] != b"RIFF" or data[8:16] != b"WAVEfmt " or data[36:40] != b"data":
        sys.exit(f"FAIL: {args.file}: not a canonical WAV header")
    problems = []
    (riff,) = struct.unpack_from("<I", data, 4)
    fmt_size, pcm, channels, rate, byte_rate, align, bits = struct.unpack_from("<IHHIIHH", data, 16)
    (data_size,) = struct.unpack_from("<I", data, 40)
    if (fmt_size, pcm, channels, rate, byte_rate, align, bits) != (16, 1, 1, RATE, 2 * RATE, 2, 16):
        problems.append("format is not 48 kHz mono 16-bit PCM")
    if riff != len(data) - 8:
        problems.append(f"RIFF size {riff}, file holds {len(data) - 8}")
    if data_size != len(data) - 44:
        problems.append(f"data size {data_size}, file holds {len(data) - 44}")
    if problems:
        print(f"FAIL: {args.file}: " + "; ".join(problems))
        return 1
    print(f"ok: {args.file}: valid header, {data_size // 2} samples")
    return 0


def cmd_runs(args):
    samples = read_samples(args.file)
    for tone, start, length in runs_of(samples, args.threshold):
        pitch = ""
        if args.pitch and tone:
            pitch = f" {zero_crossing_hz(samples[start:start + length]):.0f} Hz"
        print(f"{'T' if tone else 'S'}{steps(length)} at {start / RATE:.4f} s{pitch}")
    return 0


def cmd_expect(args):
    samples = read_samples(args.file)
    runs, lead, tail = inner_runs(runs_of(samples, args.threshold), args.file)
    one = parse_pass(args.pass_)
    tones_per_pass = sum(1 for tone, _ in one if tone)
    tones = sum(1 for r in runs if r[0])
    passes = tones // tones_per_pass
    failures = []
    if tones % tones_per_pass or passes < args.passes_min:
        failures.append(f"{tones} tones: not {args.passes_min} or more whole passes "
                        f"of {tones_per_pass}")
    # The whole expected recording: the passes end to end, their edge silences merged.
    want = parse_pass(" ".join(f"{'T' if t else 'S'}{n}" for t, n in one * passes))
    lead_want = want.pop(0)[1] if want and not want[0][0] else 0
    tail_want = want.pop()[1] if want and not want[-1][0] else 0
    tolerance = args.tolerance_ms * RATE / 1000
    if lead < lead_want * STEP - tolerance:
        failures.append(f"leading silence {steps(lead)} steps, wanted {lead_want} or more")
    if tail < tail_want * STEP - tolerance:
        failures.append(f"trailing silence {steps(tail)} steps, wanted {tail_want} or more")
    worst = 0
    for i, ((tone, start, length), (want_tone, want_steps)) in enumerate(zip(runs, want)):
        error = length - want_steps * STEP
        worst = max(worst, abs(error))
        if tone != want_tone or abs(error) > tolerance:
            failures.append(f"run {i} at {start / RATE:.4f} s: {'T' if tone else 'S'}"
                            f"{steps(length)}, wanted {'T' if want_tone else 'S'}{want_steps}")
        if tone and args.hz:
            hz = zero_crossing_hz(samples[start:start + length])
            if abs(hz - args.hz) > 1:
                failures.append(f"run {i} at {start / RATE:.4f} s: {hz:.2f} Hz, wanted {args.hz}")
    if passes and len(runs) != len(want):
        failures.append(f"{len(runs)} runs, wanted {len(want)}")
    for failure in failures[:20]:
        print(f"FAIL: {args.file}: {failure}")
    if failures:
        return 1
    print(f"ok: {args.file}: {passes} passes of {len(one)} runs, first tone "
          f"{steps(runs[0][2])} steps, largest error {worst * 1000 / RATE:.3f} ms")
    return 0


def cmd_compare(args):
    a, _, _ = inner_runs(runs_of(read_samples(args.a), args.threshold), args.a)
    b, _, _ = inner_runs(runs_of(read_samples(args.b), args.threshold), args.b)
    # Recordings stopped at different passes share the elements up to the shorter one's
    # last tone.
    count = min(len(a), len(b))
    failures = []
    worst = worst_at = 0
    for i in range(count):
        if a[i][0] != b[i][0]:
            failures.append(f"run {i}: tone in one and silence in the other")
            break
        error = a[i][2] - b[i][2]
        if abs(error) > abs(worst):
            worst, worst_at = error, i
    # The drift: where the last shared element starts, each measured from the first.
    drift = (a[count - 1][1] - a[0][1]) - (b[count - 1][1] - b[0][1])
    span = (b[count - 1][1] - b[0][1]) / RATE
    tolerance = args.tolerance_ms * RATE / 1000
    ms = 1000 / RATE
    print(f"{count} elements over {span:.1f} s: largest element error {worst * ms:+.3f} ms "
          f"(element {worst_at}), drift {drift * ms:+.3f} ms")
    if abs(worst) > tolerance:
        failures.append(f"element {worst_at} differs by {worst * ms:.3f} ms")
    if abs(drift) > tolerance:
        failures.append(f"drift {drift * ms:.3f} ms")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("header")
    p.add_argument("file")
    p.set_defaults(run=cmd_header)
    for name, run in (("runs", cmd_runs), ("expect", cmd_expect), ("compare", cmd_compare)):
        p = sub.add_parser(name)
        if name == "compare":
            p.add_argument("a")
            p.add_argument("b")
        else:
            p.add_argument("file")
        p.add_argument("--threshold", type=int, default=0,
                       help="a sample is tone when louder than this (0: exact)")
        if name == "runs":
            p.add_argument("--pitch", action="store_true", help="the pitch of every tone")
        else:
            p.add_argument("--tolerance-ms", type=float, default=0.0)
        if name == "expect":
            p.add_argument("--pass", dest="pass_", required=True)
            p.add_argument("--passes-min", type=int, default=1)
            p.add_argument("--hz", type=float, default=0.0)
        p.set_defaults(run=run)
    args = parser.parse_args()
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main())
