#!/usr/bin/env bash
# Installs the build into a scratch prefix, moves the prefix, and plays the installed game
# from another directory: it must find its own tree (not the build's), start, and go from
# the menu to a chooser. Also checks that the desktop files are where the desktop looks.
# Usage: install_and_play.sh BUILD_DIR [CMAKE]
set -euo pipefail
build=$1
cmake=${2:-cmake}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$tmp/first" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }
# A prefix may be moved after installing: the binary looks relative to itself.
mv "$tmp/first" "$tmp/prefix"
p=$tmp/prefix

for f in bin/mathmeadow share/mathmeadow/assets.list share/mathmeadow/images/background.png \
         share/mathmeadow/audio/bg_music.mp3 share/applications/mathmeadow.desktop \
         share/metainfo/mathmeadow.metainfo.xml share/man/man6/mathmeadow.6 \
         share/doc/mathmeadow/LICENSE share/doc/mathmeadow/CREDITS \
         share/icons/hicolor/{256x256,128x128,64x64,48x48}/apps/mathmeadow.png; do
  [ -s "$p/$f" ] || fail "not installed: $f"
done
[ -x "$p/bin/mathmeadow" ] || fail "bin/mathmeadow is not executable"
# The installed tree is exactly the files its list names, and the list.
(cd "$p/share/mathmeadow" && find . -type f | sed 's|^\./||' | grep -vx assets.list | sort) >"$tmp/installed.txt"
sort "$p/share/mathmeadow/assets.list" >"$tmp/listed.txt"
diff "$tmp/listed.txt" "$tmp/installed.txt" >&2 || fail "the installed tree is not the listed one (< missing, > extra)"
grep -qx 'Categories=Education;Math;KidsGame;' "$p/share/applications/mathmeadow.desktop" || fail "desktop categories"
grep -qx 'Icon=mathmeadow' "$p/share/applications/mathmeadow.desktop" || fail "desktop icon"
grep -q '<content_attribute id="money-advertising">' "$p/share/metainfo/mathmeadow.metainfo.xml" || fail "no advert rating"
if grep -q '@[A-Z_]*@' "$p/share/metainfo/mathmeadow.metainfo.xml"; then fail "metainfo not configured"; fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate --no-hints "$p/share/applications/mathmeadow.desktop" >&2 || fail "desktop entry has errors"
fi
if command -v appstreamcli >/dev/null; then
  report=$(appstreamcli validate --no-net "$p/share/metainfo/mathmeadow.metainfo.xml" 2>&1 || true)
  if grep -q '^E:' <<<"$report"; then echo "$report" >&2; fail "metainfo has errors"; fi
fi

# Play it from elsewhere, with a short scripted session.
cd "$tmp"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
printf 'wait 1000\ntap 320 340\nwait 1500\nquit\n' |
  "$p/bin/mathmeadow" --headless --control --seed 1 --data-dir "$tmp/data" >"$tmp/play.jsonl" 2>"$tmp/play.err" ||
  { cat "$tmp/play.err"; fail "the installed game failed"; }
head -n1 "$tmp/play.jsonl" | grep -q '"ready":true' || { head -c 500 "$tmp/play.jsonl"; fail "no ready line"; }
grep -q '"scene":"scene_chooseLevel_addition"' "$tmp/play.jsonl" ||
  { grep -o '"log":\[[^]]*\]' "$tmp/play.jsonl" >&2; fail "no scene change"; }
if grep -qE 'missing picture|unreadable picture|audio: cannot load' "$tmp/play.jsonl"; then
  grep -oE '(missing|unreadable) picture[^"]*|audio: cannot load[^"]*' "$tmp/play.jsonl" | head >&2
  fail "the installed game misses assets"
fi

# The tree it read is the installed one: take a picture out and it names it there.
rm "$p/share/mathmeadow/images/background.png"
printf 'wait 100\nquit\n' |
  "$p/bin/mathmeadow" --headless --control --seed 1 --data-dir "$tmp/data" >"$tmp/missing.jsonl" 2>/dev/null || true
grep -qF "($p/share/mathmeadow/images/background.png)" "$tmp/missing.jsonl" ||
  { grep -o '"log":\[[^]]*\]' "$tmp/missing.jsonl" >&2; fail "the game did not read its pictures from the install"; }
echo "installed into a moved prefix, found its tree there, and played from the menu to a chooser"
