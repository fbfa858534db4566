#!/usr/bin/python3
"""Scores varnolt --listen --json and multimon-ng on the recordings of conditions.cc.

    conditions_score.py DIR --varnolt BIN [--jobs N] [-v]

A beacon is found as ../shared/recordings/score.py counts it: a signal within
40 Hz (2.5% above 1600 Hz) with its polarity and, positive, its ident first,
negative, among the first 8; where beacons come and go (scan, night) the
signal's start_s/end_s and the beacon's time overlap by half the longer. A
signal of confidence >= 0.5 that is no beacon found, nor another reading of
one, is confident and wrong. multimon-ng (MORSE_CW, its dit and gap set from
the truth) finds a beacon when the ident's letters are in what it prints.
"""
import argparse, collections, concurrent.futures, json, os, subprocess, time


def tol(p):
    return max(40.0, 0.025 * p)


def overlap(b, s, timed):
    if not timed:
        return True
    a, e = max(b["start_s"], s.get("start_s", 0)), min(b["end_s"], s.get("end_s", 0))
    longer = max(b["end_s"] - b["start_s"], s.get("end_s", 0) - s.get("start_s", 0))
    return e - a >= 0.5 * longer


def matches(b, s):
    ids = [str(i) for i in s.get("idents", [])]
    if b["polarity"] == "positive":
        return s.get("polarity") == "positive" and ids[:1] == [b["ident"]]
    return s.get("polarity") == "negative" and b["ident"] in ids[:8]


def listen(binary, path):
    t0 = time.time()
    p = subprocess.run([binary, "--listen", path, "--json"], capture_output=True, text=True)
    try:
        return json.loads(p.stdout.splitlines()[0]), time.time() - t0
    except Exception:
        return {"signals": []}, time.time() - t0


def multimon(path, wpm):
    dit = str(round(1200 / wpm))
    sox = subprocess.run(["sox", path, "-t", "raw", "-r", "22050", "-e", "signed", "-b", "16",
                          "-c", "1", "-"], capture_output=True)
    p = subprocess.run(["multimon-ng", "-q", "-c", "-a", "MORSE_CW", "-d", dit, "-g", dit, "-t",
                        "raw", "-"], input=sox.stdout, capture_output=True)
    return p.stdout.decode(errors="replace").replace("MORSE_CW:", "").replace(" ", "").replace(
        "\n", "").upper()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir"); ap.add_argument("--varnolt", required=True)
    ap.add_argument("--jobs", type=int, default=4); ap.add_argument("-v", action="store_true")
    a = ap.parse_args()
    truth = json.load(open(os.path.join(a.dir, "truth.json")))
    names = sorted(truth)
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        heard = dict(zip(names, pool.map(lambda n: listen(a.varnolt, os.path.join(a.dir, n)), names)))
        mm = {}
        jobs = {(n, i): pool.submit(multimon, os.path.join(a.dir, n), b["wpm"])
                for n in names for i, b in enumerate(truth[n]["beacons"])}
        for k, f in jobs.items():
            mm[k] = f.result()
    rows = collections.OrderedDict()
    calib = collections.defaultdict(lambda: [0, 0])
    audio = cpu = 0.0
    for n in names:
        t = truth[n]
        fam = t["family"] + (f" {t['snr_db']:+.0f} dB" if t["family"] == "steady" else "")
        r = rows.setdefault(fam, [0, 0, 0, 0, 0, 0.0, 0.0])  # found, total, wrong, multimon, files, audio, cpu
        report, dt = heard[n]
        sig = report.get("signals", [])
        audio += t["seconds"]; cpu += dt
        r[4] += 1; r[5] += t["seconds"]; r[6] += dt
        timed = t["family"] in ("scan", "night")
        used = set()
        for i, b in enumerate(t["beacons"]):
            r[1] += 1
            hit = next((k for k, s in enumerate(sig) if abs(s.get("pitch_hz", 0) - b["pitch_hz"]) <= tol(b["pitch_hz"])
                        and overlap(b, s, timed) and matches(b, s)), None)
            if hit is not None:
                r[0] += 1; used.add(hit)
            elif a.v:
                print("  miss", n, b["polarity"], b["ident"], round(b["pitch_hz"]),
                      [(round(s["pitch_hz"]), s["polarity"][:3], s["idents"][:3], s.get("start_s"), s.get("end_s"), s["confidence"]) for s in sig])
            if b["ident"].rstrip("=") in mm[(n, i)]:
                r[3] += 1
        for k, s in enumerate(sig):
            # Calibration: a signal at a beacon's pitch and time, right or not.
            near = [b for b in t["beacons"] if abs(s.get("pitch_hz", 0) - b["pitch_hz"]) <= tol(b["pitch_hz"]) and overlap(b, s, timed)]
            right = any(matches(b, s) for b in near)
            c = min(int(s.get("confidence", 0) * 10), 9)
            calib[c][0] += right; calib[c][1] += 1
            if k in used or s.get("confidence", 0) < 0.5:
                continue
            if not any(abs(s.get("pitch_hz", 0) - b["pitch_hz"]) <= tol(b["pitch_hz"]) and matches(b, s) for b in t["beacons"]):
                r[2] += 1
                if a.v:
                    print("  wrong", n, round(s["pitch_hz"]), s["polarity"], s["idents"][:3], s["confidence"])
    print("| condition | files | VARNOLT found | confident wrong | multimon-ng found | time ratio |")
    print("|---|---:|---:|---:|---:|---:|")
    tot = [0] * 7
    for fam, r in rows.items():
        print(f"| {fam} | {r[4]} | {r[0]}/{r[1]} ({100*r[0]/max(1,r[1]):.0f}%) | {r[2]} | "
              f"{r[3]}/{r[1]} ({100*r[3]/max(1,r[1]):.0f}%) | {r[5]/max(r[6],1e-9):.0f}x |")
        tot = [x + y for x, y in zip(tot, r)]
    print(f"| all | {tot[4]} | {tot[0]}/{tot[1]} ({100*tot[0]/max(1,tot[1]):.0f}%) | {tot[2]} | "
          f"{tot[3]}/{tot[1]} ({100*tot[3]/max(1,tot[1]):.0f}%) | {audio/max(cpu,1e-9):.0f}x |")
    print("\n| confidence | signals | right |")
    print("|---|---:|---:|")
    for c in range(10):
        right, total = calib[c]
        if total:
            print(f"| {c/10:.1f}-{(c+1)/10:.1f} | {total} | {right} ({100*right/total:.0f}%) |")
    sure = [calib[c] for c in range(5, 10)]
    right = sum(x[0] for x in sure); total = sum(x[1] for x in sure)
    print(f"| >= 0.5 | {total} | {right} ({100*right/max(1,total):.0f}%) |")
    print("\n(time ratio: seconds of audio over the wall time of each varnolt --listen, run "
          f"{a.jobs} at a time)")


if __name__ == "__main__":
    main()
