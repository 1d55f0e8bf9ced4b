#!/usr/bin/env bash
# A storm of window resizes under a virtual X server: the game lives through it, and once
# the resizing stops its resident size comes back to within 1.5 times what it was before
# (the scaled copies of every size it passed through must not stay). Prints the figures.
#
# usage: window_resize_memory.sh BINARY [RESIZES] [SPACING_S]   (300 resizes, 0.03 s apart)
# Under the sanitizers (ASAN_OPTIONS set) the allocator keeps freed memory in quarantine on
# purpose: there only the survival and the quit are checked.
set -euo pipefail
. "$(dirname "$0")/xvfb.sh"
bin=$1
export RESIZES=${2:-300} SPACING=${3:-0.03}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy BIN="$bin" TMP="$tmp" SLOW=1 CHECK_RSS=1
if [ -n "${ASAN_OPTIONS:-}" ]; then
  SLOW=3
  CHECK_RSS=0
  driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)
  if [ -n "$driver" ]; then
    export PRELOAD="$driver"
    export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
  fi
fi
run_in_xvfb 1600x1000x24 bash -c '
  set -u
  LD_PRELOAD="${PRELOAD:-}" "$BIN" --data-dir "$TMP/data" --screen 1024x768 >"$TMP/out.log" 2>&1 &
  pid=$!
  rss() { awk "/^$1:/ { print \$2 }" /proc/$pid/status; }
  win=""
  for _ in $(seq 1 $((150 * SLOW))); do
    win=$(xdotool search --name "Math Meadow" 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "no window appeared"; cat "$TMP/out.log"; kill $pid; exit 1; }
  # The menu drawn and its music decoded: the resident size the game settles at.
  sleep $((2 * SLOW))
  before=$(rss VmRSS)
  i=0
  while [ $i -lt $RESIZES ]; do
    # Between 500x400 and 1500x950, a different size each time.
    w=$((500 + (i * 337) % 1001)); h=$((400 + (i * 211) % 551))
    xdotool windowsize "$win" $w $h 2>/dev/null || true
    sleep "$SPACING"
    kill -0 $pid 2>/dev/null || { echo "the game ended during the resizes (after $i)"; cat "$TMP/out.log"; exit 1; }
    i=$((i + 1))
  done
  after=$(rss VmRSS)
  xdotool windowsize "$win" 1024 768
  sleep $((2 * SLOW))
  settled=$(rss VmRSS)
  peak=$(rss VmHWM)
  echo "resident KiB: before $before, after $RESIZES resizes $after, settled $settled, peak $peak"
  xdotool key --window "$win" Escape
  for _ in $(seq 1 $((100 * SLOW))); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "the game did not quit on Escape"; kill $pid; exit 1; fi
  wait $pid || { echo "exit code $?"; cat "$TMP/out.log"; exit 1; }
  if [ "$CHECK_RSS" = 1 ] && [ $((settled * 2)) -gt $((before * 3)) ]; then
    echo "the resident size stayed above 1.5 times its start"; exit 1
  fi
  echo "window resizes: lived through $RESIZES and quit with 0"
'
