# shellcheck shell=bash
# Measuring helpers for bench/compare.sh: process CPU and memory from /proc,
# start-up to a full first screen through a tmux control client, and the
# element timing of a recording. Source it; nothing here starts a process that
# outlives the call.

# CPU time of every thread of PID so far, in ns. schedstat counts in ns; the
# tick counts of /proc/PID/stat are only 10 ms fine, too coarse for the leanest
# peers over 30 s. Falls back to the ticks when schedstat is missing.
# PID may be a blank-separated list (a server of several processes): the sum.
bench_cpu_ns() {
  local pid total=0 task ns rest
  for pid in $1; do
    if [ -r "/proc/$pid/schedstat" ]; then
      for task in /proc/"$pid"/task/*/schedstat; do
        read -r ns rest <"$task" 2>/dev/null || continue
        total=$((total + ns))
      done
    else
      ns=$(bench_cpu_ticks "$pid" | awk -v hz="$(getconf CLK_TCK)" '{printf "%d\n", $1 * 1e9 / hz}')
      total=$((total + ${ns:-0}))
    fi
  done
  echo "$total"
}

# utime + stime of PID (all threads) in clock ticks, from /proc/PID/stat.
bench_cpu_ticks() {
  # The command name may hold blanks: count the fields after its closing ')'.
  sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | awk '{print $12 + $13}'
}

# Context switches of every thread of PID so far: how often it wakes.
bench_wakeups() {
  local pid
  for pid in $1; do cat /proc/"$pid"/task/*/status 2>/dev/null; done |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {n += $2} END {print n + 0}'
}

# "RSS HWM ANON FILE SHMEM PSS" of PID in kB: the resident set and its peak,
# what it is made of (heap and stacks, mapped files such as libraries, shared
# memory such as the sound server's buffers), and the proportional set (each
# page shared with other processes counted as its share).
bench_memory() {
  awk '/^VmRSS/ {r = $2} /^VmHWM/ {h = $2} /^RssAnon/ {a = $2} /^RssFile/ {f = $2}
    /^RssShmem/ {s = $2} END {printf "%d %d %d %d %d ", r, h, a, f, s}' "/proc/$1/status" 2>/dev/null
  awk '/^Pss:/ {p = $2} END {print p + 0}' "/proc/$1/smaps_rollup" 2>/dev/null
}

# bench_memory_map PID [TOP]: the resident set of PID by mapping, largest first,
# as "NAME KB" lines: every library or file under its file name (text, data and
# relro together), the unnamed mappings as [anon] (malloc arenas, thread stacks,
# libraries' bss), [heap], [stack], the sound server's pool as memfd:pulseaudio.
# The TOP largest (default 15) and those four always, then the rest as one line.
bench_memory_map() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / {
      name = "[anon]"
      if (NF >= 6) { name = $6; sub(/.*\//, "", name) }
      next
    }
    /^Rss:/ { rss[name] += $2 }
    END { for (n in rss) if (rss[n] > 0) print n, rss[n] }' "/proc/$1/smaps" 2>/dev/null |
    sort -k2,2nr -k1,1 | awk -v top="${2:-15}" '
      NR <= top || $1 ~ /^(\[(anon|heap|stack)\]|memfd:)/ { print; next }
      { rest += $2; n++ }
      END { if (n) printf "(%d more) %d\n", n, rest }'
}

# "TID COMM CPU_NS WAKEUPS" per thread of PID, sorted by TID (for join).
bench_threads() {
  local task
  # shellcheck disable=SC2086 # a list of pids
  for task in $(printf '/proc/%s/task/* ' $1); do
    printf '%s %s %s %s\n' "${task##*/}" "$(tr -d ' ' <"$task/comm")" \
      "$(awk '{print $1}' "$task/schedstat")" \
      "$(awk '/ctxt_switches/ {n += $2} END {print n + 0}' "$task/status")"
  done 2>/dev/null | sort -k1,1
}

# bench_threads_delta BEFORE AFTER SECONDS: where the time went, per thread.
bench_threads_delta() {
  join "$1" "$2" | awk -v t="$3" '{printf "    thread %-7s %-14s CPU %7.3f%%  wakeups/s %7.1f\n",
    $1, $2, ($6 - $3) / (t * 1e7), ($7 - $4) / t}'
}

# The median of the numbers given.
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {
    if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
    else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_cpu_window SECONDS PID SERVER_PID: sleeps SECONDS and prints, for the
# program and the server, CPU in percent of one core and wakeups per second:
#   "PROG_CPU SERVER_CPU PROG_WAKEUPS SERVER_WAKEUPS"
bench_cpu_window() {
  local seconds=$1 pid=$2 server=$3
  local p0 s0 pw0 sw0 t0 p1 s1 pw1 sw1 t1
  p0=$(bench_cpu_ns "$pid") s0=$(bench_cpu_ns "$server")
  pw0=$(bench_wakeups "$pid") sw0=$(bench_wakeups "$server")
  t0=$(date +%s%N)
  sleep "$seconds"
  p1=$(bench_cpu_ns "$pid") s1=$(bench_cpu_ns "$server")
  pw1=$(bench_wakeups "$pid") sw1=$(bench_wakeups "$server")
  t1=$(date +%s%N)
  awk -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v pw="$((pw1 - pw0))" -v sw="$((sw1 - sw0))" \
    -v t="$((t1 - t0))" 'BEGIN {printf "%.4f %.4f %.1f %.1f\n", 100 * p / t, 100 * s / t,
      pw * 1e9 / t, sw * 1e9 / t}'
}

# bench_startup SOCKET SESSION RUNS NAME=COMMAND...
# Times each COMMAND from the new-window request to the moment its pane first
# shows its settled first screen (what it shows 1.5 s after a warm-up start).
# A control client sees every %output of the pane as tmux parses it, so the
# pane is captured right after each, not on a polling interval; the time is
# that of the output that completed the screen. The commands take turns, so a
# slow spell of the machine hits all of them alike. Prints per command:
#   NAME MEDIAN_MS MIN_MS MAX_MS RUNS_OK
bench_startup() {
  python3 - "$@" <<'PY'
import os
import select
import statistics
import subprocess
import sys
import time

sock, session, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
programs = [arg.split("=", 1) for arg in sys.argv[4:]]
ctl = subprocess.Popen(["tmux", "-L", sock, "-C", "attach", "-t", session],
                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
fd = ctl.stdout.fileno()
pending = b""


def lines(deadline):
    """(arrival time, line) from the control client until the deadline."""
    global pending
    while True:
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            yield time.perf_counter(), line.decode("utf-8", "replace")
        left = deadline - time.perf_counter()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return
        chunk = os.read(fd, 65536)
        if not chunk:
            sys.exit("bench_startup: the tmux control client ended")
        pending += chunk


def send(cmd):
    ctl.stdin.write((cmd + "\n").encode())


# Replies to our own commands carry the flag 1 on %begin; the attach's own
# reply and notifications do not.
def is_begin(line):
    return line.startswith("%begin") and line.endswith(" 1")


def is_end(line):
    return line.startswith("%end") or line.startswith("%error")


def command(cmd, timeout=5.0):
    send(cmd)
    out, inside = [], False
    for _, line in lines(time.perf_counter() + timeout):
        if is_begin(line):
            inside = True
        elif inside and is_end(line):
            return out
        elif inside:
            out.append(line)
    sys.exit(f"bench_startup: no reply to {cmd}")


def quote(cmd):
    return '"' + cmd.replace("\\", "\\\\").replace('"', '\\"') + '"'


def trial(cmd, reference, timeout=5.0):
    """(pane, seconds to the reference screen or None)."""
    t0 = time.perf_counter()
    send(f"new-window -d -P -F '#{{pane_id}}' {quote(cmd)}")
    pane, window_reply = None, True
    last_output, output_at_capture = None, None
    inside, reply = False, []
    for ts, line in lines(t0 + timeout):
        if line.startswith("%output "):
            target = line.split(" ", 2)[1]
            if pane is None or target == pane:
                last_output = ts
            continue
        if is_begin(line):
            inside, reply, output_at_capture = True, [], last_output
            continue
        if not inside:
            continue
        if not is_end(line):
            reply.append(line)
            continue
        inside = False
        if window_reply:
            window_reply = False
            pane = reply[0].strip()
        elif reference is None or "\n".join(reply).rstrip() == reference:
            return pane, (output_at_capture or ts) - t0
        # Capture again only once more output has come (or 20 ms have passed).
        for ts2, line2 in lines(time.perf_counter() + 0.02):
            if line2.startswith("%output ") and line2.split(" ", 2)[1] == pane:
                last_output = ts2
                break
        send(f"capture-pane -p -t {pane}")
    return pane, None


# The attach answers first; the reply to a command of ours marks its end.
while command("display -p sync", 2.0) != ["sync"]:
    pass
command("refresh-client -C 80x25")


def close(pane):
    """Kills the pane and waits until its program is gone (cwcp takes seconds)."""
    reply = command(f"display-message -p -t {pane} '#{{pane_pid}}'")
    pid = int(reply[0]) if reply and reply[0].strip().isdigit() else None
    command(f"kill-pane -t {pane}")
    for _ in range(100 if pid else 0):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            break
        time.sleep(0.05)
    time.sleep(0.2)  # the server lets go of its stream


references = {}
for name, cmd in programs:
    pane, _ = trial(cmd, None)
    time.sleep(1.5)
    references[name] = "\n".join(command(f"capture-pane -p -t {pane}")).rstrip()
    close(pane)

times = {name: [] for name, _ in programs}
for _ in range(runs):
    for name, cmd in programs:
        pane, seconds = trial(cmd, references[name])
        if pane:
            close(pane)
        if seconds is not None:
            times[name].append(seconds * 1000)

for name, _ in programs:
    t = times[name]
    if t:
        print(f"{name} {statistics.median(t):.2f} {min(t):.2f} {max(t):.2f} {len(t)}")
    else:
        print(f"{name} nan nan nan 0")
ctl.stdin.close()
ctl.wait(timeout=5)
PY
}

# bench_elements FILE PATTERN THRESHOLD
# Measures every tone and silence of a recording of repeated passes of the
# Morse PATTERN (e.g. ".--. .- .-. .. ..."), from its first tone on, against
# the lengths the player promises at tempo 150 (in 2.5 ms steps of 120
# samples). FILE is a WAV or raw:PATH (s16le 48 kHz mono, as parec writes it).
# A sample is tone when |s| > THRESHOLD; with a threshold, dips below it
# shorter than 1 ms inside a tone (the wave's zero crossings) are no silence.
# Each expected element is matched with the run of its kind that starts
# nearest to where it should, so a lost or split element shows as such and
# does not shift every later one. Prints "key value" lines.
bench_elements() {
  VARNOLT_SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/scripts" && pwd)" python3 - "$@" <<'PY'
import os
import sys

sys.path.insert(0, os.environ["VARNOLT_SCRIPTS"])
from wav_check import read_samples, runs_of  # noqa: E402

RATE, STEP = 48000, 120
TONE = {".": 62, "-": 140}      # 155 ms, 350 ms
TAIL = {".": 8, "-": 20}        # the silent eighth of each note
ELEMENT_GAP, LETTER_GAP, PASS_GAP = 33, 213, 640  # 82.5, 532.5, 1600 ms

name, pattern, threshold = sys.argv[1], sys.argv[2], int(sys.argv[3])


def expected_pass():
    letters = pattern.split()
    out = []
    for li, letter in enumerate(letters):
        for ei, element in enumerate(letter):
            out.append(("dot" if element == "." else "dash", True, TONE[element]))
            if ei + 1 < len(letter):
                out.append(("element gap", False, TAIL[element] + ELEMENT_GAP))
            elif li + 1 < len(letters):
                out.append(("letter gap", False, TAIL[element] + LETTER_GAP))
            else:
                out.append(("pass gap", False, TAIL[element] + PASS_GAP))
    return out


data = read_samples(name)
runs = [list(r) for r in runs_of(data, threshold)]
first = next((i for i, r in enumerate(runs) if r[0]), None)
if first is None:
    sys.exit(f"{name}: no tone at all")
# The run after the last tone goes on into whatever followed the last pass.
last_tone = max(i for i, r in enumerate(runs) if r[0])
runs = runs[first:last_tone + 1]
noise = max((abs(s) for r in runs if not r[0] for s in data[r[1]:r[1] + r[2]]), default=0)

plan = expected_pass()
origin = runs[0][1]
errors = {}
first_error = None
drift = max_drift = 0
missing = matched = 0
j = 0
expected_start = 0
k = 0
used = set()
while True:
    kind, tone, steps = plan[k % len(plan)]
    want = steps * STEP
    target = origin + expected_start + drift
    if target >= runs[-1][1] + runs[-1][2]:
        break
    best = None
    for i in range(j, min(j + 9, len(runs))):
        if runs[i][0] == tone and (best is None or
                                   abs(runs[i][1] - target) < abs(runs[best][1] - target)):
            best = i
    if best is not None and abs(runs[best][1] - target) <= RATE // 20:  # 50 ms
        run = runs[best]
        at = run[1] - origin - expected_start
        drift = at
        max_drift = max(max_drift, abs(at))
        if best < len(runs) - 1 or tone:  # the final silence is open-ended
            error = run[2] - want
            errors.setdefault(kind, []).append(error)
            if first_error is None:
                first_error = error
        used.add(best)
        matched += 1
        j = best + 1
    else:
        missing += 1
    expected_start += want
    k += 1

extra = len(runs) - len(used)
all_errors = [e for v in errors.values() for e in v]
ms = lambda n: n * 1000 / RATE
print(f"threshold {threshold}")
print(f"noise_floor {noise}")
print(f"elements {matched}")
print(f"missing {missing}")
print(f"extra {extra}")
print(f"seconds {ms(runs[-1][1] + runs[-1][2] - origin) / 1000:.1f}")
print(f"first_error_ms {ms(first_error or 0):.3f}")
for kind in ("dot", "dash", "element gap", "letter gap", "pass gap"):
    v = errors.get(kind, [])
    worst = max(v, key=abs) if v else 0
    print(f"max_error_ms[{kind}] {ms(worst):.3f} n={len(v)}")
print(f"max_error_ms {ms(max(map(abs, all_errors), default=0)):.3f}")
print(f"max_error_samples {max(map(abs, all_errors), default=0)}")
print(f"drift_ms {ms(drift):.3f}")
print(f"max_drift_ms {ms(max_drift):.3f}")
PY
}

# bench_play_latency SOCKET TARGET FILE SKIP: presses Enter in TARGET (a play
# typed before it) and prints the ms until the first non-silent sample shows
# up in FILE (s16le after SKIP header bytes: the monitor recording or a WAV).
# A sink writes silence ahead and sound over it, so each look reads from a
# second before the end the file had at the Enter: silence, as the play before
# ended earlier. Each look reads only what came since the last one, so that
# looking costs well under a millisecond. It includes tmux passing the key on
# and, at the monitor, the recorder's fragments (record in short ones): an
# upper bound.
bench_play_latency() {
  python3 - "$@" <<'PY'
import array, os, subprocess, sys, time
socket, target, path, skip = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
start = max(os.path.getsize(path) - 96000, skip) & ~1
t0 = time.monotonic()
subprocess.run(["tmux", "-L", socket, "send-keys", "-t", target, "Enter"], check=True)
pending = b""
with open(path, "rb") as f:
    f.seek(start)
    while time.monotonic() - t0 < 5:
        data = pending + f.read()
        whole = len(data) & ~1
        pending = data[whole:]
        samples = array.array("h", data[:whole])
        if sys.byteorder != "little":
            samples.byteswap()
        if samples and (max(samples) > 64 or min(samples) < -64):
            print(f"{(time.monotonic() - t0) * 1000:.1f}")
            break
        time.sleep(0.0005)
    else:
        print("nan")
PY
}