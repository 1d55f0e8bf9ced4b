#!/usr/bin/env bash
# The real window under a virtual X server carries the game's icon (the window manager's
# _NET_WM_ICON property holds the generated picture), then quits on the back key.
set -euo pipefail
. "$(dirname "$0")/xvfb.sh"
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy BIN="$bin" TMP="$tmp"
run_in_xvfb 1024x768x24 bash -c '
  set -u
  "$BIN" --data-dir "$TMP/data" >"$TMP/out.log" 2>&1 &
  pid=$!
  win=""
  for _ in $(seq 1 150); do
    win=$(xdotool search --name "Math Meadow" 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "no window appeared"; cat "$TMP/out.log"; kill $pid; exit 1; }
  icon=$(xprop -id "$win" _NET_WM_ICON 2>&1 | head -n2 || true)
  xdotool key --window "$win" Escape
  for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null || true
  case "$icon" in
    *"Icon (128 x 128)"*) echo "window icon: 128 x 128" ;;
    *) echo "the window has no icon of 128 x 128: $icon"; cat "$TMP/out.log"; exit 1 ;;
  esac
  if grep -q "no window icon" "$TMP/out.log"; then cat "$TMP/out.log"; exit 1; fi
'
