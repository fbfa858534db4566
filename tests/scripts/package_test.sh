#!/usr/bin/env bash
# Builds the .deb from the build directory, unpacks it into a scratch root and
# runs what it installed: the binary and its manual page.
set -uo pipefail
BIN=${1:?usage: package_test.sh path/to/build/varnolt}
BUILD_DIR=$(cd "$(dirname "$BIN")" && pwd)
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb not found (not a Debian system)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

version=$(sed -nE 's/^project\(varnolt VERSION ([0-9.]+).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
[ -n "$version" ] || { echo "FAIL: no project version in CMakeLists.txt"; exit 1; }
deb="$work/out/varnolt_${version}_$(dpkg --print-architecture).deb"

if ! (cd "$BUILD_DIR" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  sed 's/^/  cpack: /' "$work/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $(basename "$deb")"; exit 1; }
ok "cpack built $(basename "$deb")"

# The control fields a package manager relies on.
dpkg-deb -I "$deb" >"$work/info"
for field in "Package: varnolt" "Version: $version" "Section: hamradio" \
  "Depends: .*libc6" "Depends: .*libpulse0" "Depends: .*libncurses" "Maintainer: .+<.+@.+>"; do
  if grep -qE "^ $field" "$work/info"; then ok "control has $field"; else fail "control lacks $field"; fi
done

dpkg-deb -c "$deb" >"$work/contents"
for path in ./usr/bin/varnolt ./usr/share/man/man1/varnolt.1.gz; do
  if grep -qE " $path\$" "$work/contents"; then ok "package holds $path"; else fail "package lacks $path"; fi
done

root="$work/root"
dpkg -x "$deb" "$root"
got=$("$root/usr/bin/varnolt" --version </dev/null 2>&1)
if [ "$got" = "varnolt $version" ]; then ok "installed varnolt --version"; else fail "--version says '$got'"; fi

page="$root/usr/share/man/man1/varnolt.1.gz"
if MANPAGER=cat MANWIDTH=80 man --warnings=w -l "$page" >"$work/page" 2>"$work/page.err" &&
  [ ! -s "$work/page.err" ]; then
  ok "man -l renders the page without warnings"
else
  sed 's/^/  man: /' "$work/page.err"
  fail "man -l on the installed page"
fi
for section in NAME SYNOPSIS OPTIONS "COMMANDS AT THE PROMPT" "EXIT STATUS" ENVIRONMENT; do
  grep -q "^$section\$" "$work/page" || fail "the page has no $section section"
done
# mandb indexes the page by its NAME line; whatis and apropos need it.
lexgrog "$page" | grep -q 'varnolt - ' || fail "lexgrog finds no NAME line"

[ "$failures" -eq 0 ]
