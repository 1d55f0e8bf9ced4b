#!/usr/bin/env bash
# The real window under a virtual X server: the game starts, draws its first scene (the
# screenshot turns non-blank), and quits with exit code 0 on the back key (Escape). Further
# arguments go to the game (--renderer gpu plays through OpenGL); with --renderer, the
# start-up line must say that renderer was the one asked for.
set -euo pipefail
. "$(dirname "$0")/xvfb.sh"
bin=$1
shift
export GAME_ARGS="$*"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy BIN="$bin" TMP="$tmp"
# Under the sanitizers (scripts/test sets ASAN_OPTIONS): the software GL driver is kept loaded
# to the end. Unloaded at window close, the memory it still points to looks leaked, and its
# frames can no longer be named in tests/lsan.supp. Start-up and the leak check at exit are
# slower there, so the waits are longer too.
slow=1
if [ -n "${ASAN_OPTIONS:-}" ]; then
  slow=3
  driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)
  if [ -n "$driver" ]; then
    export PRELOAD="$driver"
    export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
  fi
fi
export SLOW=$slow
run_in_xvfb 1024x768x24 bash -c '
  set -u
  LD_PRELOAD="${PRELOAD:-}" "$BIN" --data-dir "$TMP/data" --echo-log $GAME_ARGS >"$TMP/out.log" 2>&1 &
  pid=$!
  win=""
  for _ in $(seq 1 $((150 * SLOW))); do
    win=$(xdotool search --name "Math Meadow" 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "no window appeared"; cat "$TMP/out.log"; kill $pid; exit 1; }
  # The first frame may take a while on a slow machine: a screenshot every 0.2 s for up to
  # 15 s (three times that under the sanitizers), and the first one that is not blank will do.
  spread=0
  drawn=""
  deadline=$((SECONDS + 15 * SLOW))
  while [ $SECONDS -lt $deadline ] && kill -0 $pid 2>/dev/null; do
    if import -window root "$TMP/shot.png" 2>/dev/null; then
      spread=$(convert "$TMP/shot.png" -colorspace Gray -format "%[fx:standard_deviation]" info: 2>/dev/null || echo 0)
      if awk -v s="$spread" "BEGIN { exit !(s > 0.02) }"; then drawn=1; break; fi
    fi
    sleep 0.2
  done
  [ -n "$drawn" ] || {
    echo "no screenshot that is not blank within $((15 * SLOW)) s (last spread $spread)"
    kill $pid 2>/dev/null; cat "$TMP/out.log"; exit 1
  }
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key --window "$win" Escape
  for _ in $(seq 1 $((100 * SLOW))); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "the game did not quit on Escape"; kill $pid; exit 1; fi
  wait $pid; rc=$?
  [ $rc -eq 0 ] || { echo "exit code $rc"; cat "$TMP/out.log"; exit 1; }
  # The trace, asked for with --echo-log.
  grep -q "backKey : backKey pressed" "$TMP/out.log" || { echo "no back-key line"; cat "$TMP/out.log"; exit 1; }
  grep "^renderer: " "$TMP/out.log" || { echo "no renderer line"; cat "$TMP/out.log"; exit 1; }
  asked=$(echo " $GAME_ARGS " | sed -n "s/.* --renderer[ =]\([a-z]*\) .*/\1/p")
  if [ -n "$asked" ]; then
    grep -q "^renderer: $asked (asked for" "$TMP/out.log" ||
      { echo "--renderer $asked did not reach the renderer"; cat "$TMP/out.log"; exit 1; }
  fi
  echo "window smoke: drew a frame (spread $spread) and quit with 0"
'
