# Builds the .deb for the package tests. Source after setting BIN (the built
# varnolt); sets SOURCE_DIR, work (a scratch directory, removed at exit),
# UPSTREAM_VERSION (the project's version) and DEB (the package built).

BUILD_DIR=$(cd "$(dirname "$BIN")" && pwd)
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb not found (not a Debian system)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

UPSTREAM_VERSION=$(sed -nE 's/^project\(varnolt VERSION ([0-9.]+).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
[ -n "$UPSTREAM_VERSION" ] || { echo "FAIL: no project version in CMakeLists.txt"; exit 1; }

# Built under a umask tighter than any packager's, so a mode that follows the
# builder's umask shows in the package.
if ! (cd "$BUILD_DIR" && umask 077 && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  sed 's/^/  cpack: /' "$work/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
DEB=$(ls "$work/out"/varnolt_"$UPSTREAM_VERSION"-*_"$(dpkg --print-architecture)".deb 2>/dev/null)
[ -f "$DEB" ] || { ls "$work/out"; echo "FAIL: no varnolt_$UPSTREAM_VERSION-<revision> package"; exit 1; }
echo "ok: cpack built $(basename "$DEB")"
