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

id=org.mathmeadow.mathmeadow
for f in games/mathmeadow share/mathmeadow/assets.list share/mathmeadow/images/background.png \
         share/mathmeadow/audio/bg_music.mp3 share/applications/$id.desktop \
         share/metainfo/$id.metainfo.xml share/man/man6/mathmeadow.6.gz \
         share/doc/mathmeadow/copyright share/doc/mathmeadow/changelog.gz share/doc/mathmeadow/CREDITS \
         share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/$id.png \
         share/icons/hicolor/scalable/apps/$id.svg; do
  [ -s "$p/$f" ] || fail "not installed: $f"
done
[ -x "$p/games/mathmeadow" ] || fail "games/mathmeadow is not executable"
[ ! -e "$p/bin" ] || fail "a game's binary goes to games/, not bin/"
gzip -t "$p/share/man/man6/mathmeadow.6.gz" || fail "the manual page is not gzipped"
zcat "$p/share/man/man6/mathmeadow.6.gz" | cmp -s - "$(dirname "$0")/../../docs/mathmeadow.6" ||
  fail "the installed manual page is not docs/mathmeadow.6"
# The installed tree is exactly the files its list names, and the list (the screenshots
# beside it are the metainfo's). The tree's icons are relative links to the icon theme's, so
# each is installed once and a moved prefix keeps them.
for f in "$p"/share/mathmeadow/images/icon/*; do
  [ -L "$f" ] || fail "${f#"$p"/} is a copy, not a link to the icon theme's"
  case $(readlink "$f") in /*) fail "${f#"$p"/} links by an absolute path";; esac
  [ -s "$f" ] || fail "${f#"$p"/} links to nothing"
done
[ "$(readlink -f "$p/share/mathmeadow/images/icon/128.png")" = "$(readlink -f "$p/share/icons/hicolor/128x128/apps/$id.png")" ] ||
  fail "the window's icon is not the icon theme's 128-pixel one"
(cd "$p/share/mathmeadow" && find . \( -type f -o -type l \) -not -path './screenshots/*' | sed 's|^\./||' | grep -vx assets.list | sort) >"$tmp/installed.txt"
sort "$p/share/mathmeadow/assets.list" >"$tmp/listed.txt"
diff "$tmp/listed.txt" "$tmp/installed.txt" >&2 || fail "the installed tree is not the listed one (< missing, > extra)"
desktop=$p/share/applications/$id.desktop
metainfo=$p/share/metainfo/$id.metainfo.xml
grep -qx 'Categories=Game;KidsGame;' "$desktop" || fail "desktop categories"
grep -qx "Icon=$id" "$desktop" || fail "desktop icon"
# The menu starts the binary of this install by its full path (the prefix as installed).
grep -qx "Exec=$tmp/first/games/mathmeadow" "$desktop" || { grep Exec "$desktop" >&2; fail "desktop Exec"; }
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id"
grep -q '<content_rating type="oars-1.1"/>' "$metainfo" || fail "the desktop build shows no adverts: nothing to rate"
if grep -q '@[A-Z_]*@' "$metainfo" "$desktop"; then fail "metainfo or desktop entry not configured"; fi
# Every screenshot the metainfo names is one the game took and the install holds.
shots=$(grep -o '<image[^>]*>[^<]*</image>' "$metainfo" | sed -e 's|</image>||' -e 's|.*/||')
[ "$(wc -w <<<"$shots")" -ge 3 ] || fail "metainfo names too few screenshots: $shots"
if ! grep -q 'MATHMEADOW_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  for s in $shots; do
    [ -s "$p/share/mathmeadow/screenshots/$s" ] || fail "screenshot $s is not installed"
    # The PNG header's width and height, big-endian at bytes 16 to 23.
    size=$(od -An -tu1 -j16 -N8 "$p/share/mathmeadow/screenshots/$s" | tr -s ' ' | sed 's/^ //')
    [ "$size" = "0 0 5 0 0 0 2 208" ] || fail "screenshot $s is not 1280x720 ($size)"
  done
fi
# The validators, warnings and all.
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) || { echo "$out" >&2; fail "desktop entry has errors"; }
  [ -z "$out" ] || { echo "$out" >&2; fail "desktop entry has warnings"; }
fi
if command -v appstreamcli >/dev/null; then
  report=$(appstreamcli validate --no-net "$metainfo" 2>&1 || true)
  if grep -qE '^[EW]:' <<<"$report"; then echo "$report" >&2; fail "metainfo has errors or warnings"; fi
fi

# Play it from elsewhere, with a short scripted session.
cd "$tmp"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
printf 'wait 1000\ntap 320 340\nwait 1500\nquit\n' |
  "$p/games/mathmeadow" --headless --control --seed 1 --data-dir "$tmp/data" >"$tmp/play.jsonl" 2>"$tmp/play.err" ||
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
  "$p/games/mathmeadow" --headless --control --seed 1 --data-dir "$tmp/data" >"$tmp/missing.jsonl" 2>/dev/null || true
grep -qF "($p/share/mathmeadow/images/background.png)" "$tmp/missing.jsonl" ||
  { grep -o '"log":\[[^]]*\]' "$tmp/missing.jsonl" >&2; fail "the game did not read its pictures from the install"; }
echo "installed into a moved prefix, found its tree there, and played from the menu to a chooser"
