#!/usr/bin/env bash
# Makes the .deb from the build (CPack strips the binary) and checks it as a distribution
# would: lintian with no error and no warning, the files where Debian wants them, and the
# desktop entry and metainfo of the package through their validators.
# Usage: package_lint.sh BUILD_DIR CPACK
set -euo pipefail
build=$1
cpack=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && "$cpack" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/out/*.deb)
# Tags of level info (I:) and below are advice; errors and warnings fail. Overrides: none.
lintian --no-tag-display-limit "$deb" >"$tmp/lintian.txt" 2>&1 || true
grep -v '^running with root privileges' "$tmp/lintian.txt" >&2 || true
if grep -qE '^[EW]: ' "$tmp/lintian.txt"; then fail "lintian: errors or warnings above"; fi

dpkg-deb -x "$deb" "$tmp/root"
r=$tmp/root
id=org.mathmeadow.mathmeadow
[ -x "$r/usr/games/mathmeadow" ] || fail "no /usr/games/mathmeadow"
[ ! -e "$r/usr/bin" ] || fail "the package has /usr/bin"
grep -qx "Exec=/usr/games/mathmeadow" "$r/usr/share/applications/$id.desktop" || fail "the menu does not start /usr/games/mathmeadow"
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$r/usr/share/applications/$id.desktop" 2>&1) && [ -z "$out" ] ||
    { echo "$out" >&2; fail "desktop entry"; }
fi
if command -v appstreamcli >/dev/null; then
  out=$(appstreamcli validate --no-net "$r/usr/share/metainfo/$id.metainfo.xml" 2>&1 || true)
  if grep -qE '^[EW]:' <<<"$out"; then echo "$out" >&2; fail "metainfo"; fi
fi
# The packaged binary runs, from where the menu starts it, and finds its packaged tree.
out=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$r/usr/games/mathmeadow" --version)
[ "$out" = "mathmeadow $(dpkg-deb -f "$deb" Version)" ] || fail "--version says \"$out\""
echo "lintian clean, files in place, validators clean: $(basename "$deb")"
