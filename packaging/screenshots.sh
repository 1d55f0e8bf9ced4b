#!/bin/sh
# The software centre's screenshots, taken by the game itself: headless, seeded, through the
# control mode, at 1280x720. Usage: screenshots.sh BINARY OUTDIR
set -eu
binary=$1
out=$2
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# The first scene's entry animations take about a second; 2500 ms leaves every card in place.
printf '%s\n' \
  'wait 2500' "screenshot $out/menu.png" \
  'goto scene_chooseLevel_addition' 'wait 2500' "screenshot $out/levels.png" \
  'goto scene_addition' 'wait 2500' "screenshot $out/addition.png" \
  'goto scene_count' 'wait 2500' "screenshot $out/counting.png" \
  'quit' |
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$binary" --headless --control --seed 4 --mute \
    --screen 1280x720 --data-dir "$data" >"$data/answers.jsonl"
# Every command answered ok, or the pictures are not what the metainfo says they are.
if grep -q '"ok":false' "$data/answers.jsonl"; then
  grep '"ok":false' "$data/answers.jsonl" >&2
  exit 1
fi
for f in menu levels addition counting; do
  [ -s "$out/$f.png" ] || { echo "screenshots: $f.png was not made" >&2; exit 1; }
done
