#!/usr/bin/env bash
# Builds the .deb from the build directory, unpacks it into a scratch root and
# runs what it installed: the binary (with --listen, its listener found where
# it is installed) and its manual page; checks the licence and changelog it
# carries.
set -uo pipefail
BIN=${1:?usage: package_test.sh path/to/build/varnolt}
source "$(dirname "$0")/lib_deb.sh"
deb=$DEB
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

# The control fields a package manager relies on.
dpkg-deb -I "$deb" >"$work/info"
for field in "Package: varnolt" "Version: $UPSTREAM_VERSION-[0-9]+\$" "Section: hamradio" "Priority: optional" \
  "Depends: .*libpulse0" "Maintainer: .+<.+@.+>"; do
  if grep -qE "^ $field" "$work/info"; then ok "control has $field"; else fail "control lacks $field"; fi
done

dpkg-deb -c "$deb" >"$work/contents"
for path in ./usr/bin/varnolt ./usr/libexec/varnolt/varnolt-listen ./usr/share/man/man1/varnolt.1.gz ./usr/share/doc/varnolt/copyright \
  ./usr/share/doc/varnolt/changelog.Debian.gz ./usr/share/lintian/overrides/varnolt; do
  if grep -qE " $path\$" "$work/contents"; then ok "package holds $path"; else fail "package lacks $path"; fi
done

root="$work/root"
dpkg -x "$deb" "$root"
got=$("$root/usr/bin/varnolt" --version </dev/null 2>&1)
if [ "$got" = "varnolt $UPSTREAM_VERSION" ]; then ok "installed varnolt --version"; else fail "--version says '$got'"; fi
# --listen runs the listener at its installed place, beside nothing of the build.
python3 "$SOURCE_DIR/tests/scripts/beacon_audio.py" "$work/raw" --rate 8000 --seconds 30 --snr 20 \
  --beacon "___.___.___...___.___.___/8/1020/pos" &&
  sox -t raw -e floating-point -b 32 -r 8000 -c 1 "$work/raw" "$work/beacon.wav"
got=$("$root/usr/bin/varnolt" --listen "$work/beacon.wav" </dev/null 2>&1)
if grep -qE "^ +ident +OO$" <<<"$got"; then ok "installed varnolt --listen"; else fail "--listen says '$got'"; fi

# Depends names the package of every library the binary links, so a library
# added to the build reaches it (dpkg-shlibdeps finds them; a fixed list would not).
# libpulse is loaded at run time and named on its own above.
owner() { # the package that installed library file $1 (either side of the /usr merge)
  local path
  for path in "$1" "/usr$1" "${1#/usr}"; do
    dpkg -S "$path" 2>/dev/null | sed -n '1s/[:,].*//p' | grep . && return
  done
}
depends=$(dpkg-deb -f "$deb" Depends)
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
for program in usr/bin/varnolt usr/libexec/varnolt/varnolt-listen; do
  libraries=$(ldd "$root/$program")
  for soname in $(objdump -p "$root/$program" | awk '$1 == "NEEDED" { print $2 }'); do
    # ldd names the dynamic loader by its path alone.
    package=$(owner "$(awk -v s="$soname" '$1 == s { print $3 } $1 ~ "/" s "$" { print $1 }' \
      <<<"$libraries")")
    if [ -n "$package" ] && grep -qxF "$package" <<<"$depends_names"; then
      ok "Depends has $package for $soname of $(basename "$program")"
    else
      fail "Depends lacks the package of $soname (${package:-not found}) of $program: $depends"
    fi
  done
done

# apt would install it here: every dependency names a package, at a version, that exists.
if apt-get install -s "$deb" >"$work/apt" 2>&1; then
  ok "apt-get install -s resolves its dependencies"
else
  sed 's/^/  apt: /' "$work/apt"
  fail "apt-get install -s $(basename "$deb")"
fi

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

# The copyright file grants what LICENSE grants, word for word: the licence's
# paragraphs from "Permission" on, in the format's indented form.
doc="$root/usr/share/doc/varnolt"
sed -n '/^Permission/,$p' "$SOURCE_DIR/LICENSE" >"$work/licence"
awk '/^License:/ { inside = 1; next } inside && /^ / { print; next } { inside = 0 }' "$doc/copyright" |
  sed -E 's/^ \.?//' >"$work/granted"
if [ -s "$work/licence" ] && cmp -s "$work/licence" "$work/granted"; then
  ok "copyright carries LICENSE's terms"
else
  diff "$work/licence" "$work/granted" | sed 's/^/  /'
  fail "copyright and LICENSE differ"
fi
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"

# The newest changelog entry is the version packaged.
gzip -dc "$doc/changelog.Debian.gz" >"$work/changelog"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)
packaged=$(dpkg-deb -f "$deb" Version)
if [ "$logged" = "$packaged" ]; then ok "changelog's newest entry is $packaged"; else
  fail "changelog's newest entry is '$logged', the package $packaged"; fi

[ "$failures" -eq 0 ]
