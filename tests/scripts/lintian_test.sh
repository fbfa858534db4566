#!/usr/bin/env bash
# Builds the .deb and runs lintian on it: no error and no warning may remain.
# A tag left on purpose is overridden, with its reason, in
# packaging/lintian-overrides (shipped in the package, where lintian reads it).
set -uo pipefail
BIN=${1:?usage: lintian_test.sh path/to/build/varnolt}
command -v lintian >/dev/null || { echo "SKIP: lintian is missing (apt-get install lintian)"; exit 77; }
source "$(dirname "$0")/lib_deb.sh"

# Info and pedantic tags are shown too, for the reader; they do not fail.
# (--show-overrides is left out: with it lintian fails on overridden tags.)
lintian --fail-on error,warning --info --display-info --pedantic "$DEB" \
  >"$work/lintian" 2>&1
status=$?
grep -v 'running with root privileges' "$work/lintian"
if [ "$status" -eq 0 ]; then
  echo "ok: lintian reports no error and no warning"
else
  echo "FAIL: lintian $(basename "$DEB") (status $status)"
  exit 1
fi
