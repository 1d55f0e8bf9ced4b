#!/usr/bin/env bash
# A window run as a player starts it: no sound driver chosen (SDL tries the sound card, and
# on a machine without one ALSA explains its search on standard error), no XDG_RUNTIME_DIR.
# The terminal gets the game's own lines only (the renderer, and that it runs silent when
# it does): nothing on standard error, no library noise, no trace lines unless asked for.
set -euo pipefail
. "$(dirname "$0")/xvfb.sh"
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset SDL_VIDEODRIVER SDL_AUDIODRIVER XDG_RUNTIME_DIR
export BIN="$bin" TMP="$tmp"
run_in_xvfb 1024x768x24 bash -c '
  set -u
  "$BIN" --data-dir "$TMP/data" >"$TMP/out.log" 2>"$TMP/err.log" &
  pid=$!
  win=""
  for _ in $(seq 1 300); do
    win=$(xdotool search --name "Math Meadow" 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "no window appeared"; cat "$TMP/out.log" "$TMP/err.log"; kill $pid; exit 1; }
  sleep 1
  xdotool key --window "$win" Escape
  for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "the game did not quit on Escape"; kill $pid; exit 1; fi
  wait $pid || { echo "exit code $?"; cat "$TMP/out.log" "$TMP/err.log"; exit 1; }
'
if [ -s "$tmp/err.log" ]; then echo "standard error is not empty:"; cat "$tmp/err.log"; exit 1; fi
grep -q '^renderer: ' "$tmp/out.log" || { echo "no renderer line"; cat "$tmp/out.log"; exit 1; }
if grep -vE '^(renderer|audio): ' "$tmp/out.log"; then echo "^ lines on the terminal that are no line of ours"; exit 1; fi
echo "quiet start: $(tr '\n' ' ' <"$tmp/out.log")"
