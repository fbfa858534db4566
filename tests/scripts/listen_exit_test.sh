#!/usr/bin/env bash
# --listen on recordings stops as soon as it should: at the first report that
# cannot be written (with SIGPIPE ignored, as a parent may leave it), and on
# Ctrl-C or SIGTERM with the status the manual page gives, ended by exit()
# rather than by the signal, the file being read left unreported.
set -uo pipefail
BIN=${1:?usage: listen_exit_test.sh path/to/varnolt}
source "$(dirname "$0")/lib_listen.sh"
require_tools "sox python3 coreutils" sox python3 timeout

sox -n -r 8000 "$work/silence.wav" trim 0 1
mkfifo "$work/fifo.wav"

# run.py MODE ARGS...: runs the program and prints "status|stdout|stderr",
# the status negative when a signal ended it.
#   closed          standard output a pipe whose reader has gone, SIGPIPE ignored
#   SIGNAL FEED     the signal sent half a second after the start; with FEED
#                   "feed", the second file (a FIFO) is opened and a recording
#                   begun in it first, so that the signal comes while it is read
cat >"$work/run.py" <<'PY'
import os, signal, subprocess, sys, time

mode, args = sys.argv[1], sys.argv[2:]
if mode == "closed":
    read_end, write_end = os.pipe()
    os.close(read_end)
    # Python ignores SIGPIPE itself; the program inherits that.
    run = subprocess.run(args, stdout=write_end, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                         restore_signals=False, timeout=60)
    print(f"{run.returncode}||{run.stderr.decode()}", end="")
    sys.exit(0)
sig, feed = getattr(signal, mode), sys.argv[2] == "feed"
args = sys.argv[3:]
child = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         stdin=subprocess.DEVNULL)
if feed:
    # A WAV header promising a minute at 8 kHz, then two seconds of it; the
    # FIFO stays open, so the reading waits for more.
    fifo = open(args[-1], "wb")
    data = 8000 * 2 * 60
    fifo.write(b"RIFF" + (36 + data).to_bytes(4, "little") + b"WAVEfmt " +
               (16).to_bytes(4, "little") + bytes([1, 0, 1, 0]) + (8000).to_bytes(4, "little") +
               (16000).to_bytes(4, "little") + bytes([2, 0, 16, 0]) + b"data" +
               data.to_bytes(4, "little") + bytes(32000))
    fifo.flush()
time.sleep(0.5)
child.send_signal(sig)
out, err = child.communicate(timeout=30)
print(f"{child.returncode}|{out.decode()}|{err.decode()}", end="")
PY
run() { python3 "$work/run.py" "$@"; }

# Nobody reads the reports: the first failed write ends it, so the missing file
# after it is never tried.
broken="2||varnolt: cannot write to standard output (Broken pipe)"
for json in "" --json; do
  got=$(run closed "$BIN" --listen $json "$work/silence.wav" "$work/missing.wav" "$work/silence.wav")
  [ "$got" = "$broken" ] || fail "closed pipe ${json:-text}: $got"
done

# 200 files into head -c 10 with SIGPIPE ignored: the last, a FIFO nobody
# writes, is never opened (were it, the program would wait there until the
# timeout).
files=()
for _ in $(seq 199); do files+=("$work/silence.wav"); done
files+=("$work/fifo.wav")
status=$( (trap '' PIPE
  timeout 30 "$BIN" --listen "${files[@]}" 2>"$work/err" | head -c 10 >/dev/null
  echo "${PIPESTATUS[0]}"))
[ "$status" = 2 ] && [ "$(cat "$work/err")" = "${broken#2||}" ] ||
  fail "200 files into head -c 10: status $status, stderr $(head -c 300 "$work/err")"

# SIGNAL FEED | status: Ctrl-C and SIGTERM while the FIFO's recording is read,
# and while the FIFO's open waits for a writer. The first file is reported, the
# second never is, and the interrupted read or open is no error.
report="$work/silence.wav: 1.0 s, no tone"
cases=(
  "SIGINT feed|130"
  "SIGTERM feed|143"
  "SIGTERM wait|143"
  "SIGHUP wait|129"
)
for c in "${cases[@]}"; do
  IFS='|' read -r how want <<<"$c"
  # shellcheck disable=SC2086
  got=$(run $how "$BIN" --listen "$work/silence.wav" "$work/fifo.wav")
  [ "$got" = "$want|$report"$'\n|' ] || fail "$how: $got"
done

[ "$failures" -eq 0 ] && echo "listen exit: all passed"
