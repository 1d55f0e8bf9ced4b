#!/usr/bin/env bash
# The window's faults under a virtual X server and a real (reparenting) window manager:
#   - SIGTERM ends the game within a second on the menu, in the middle of a drag, while the
#     window is hidden (paused), and after a storm of unmaps, maps and resizes, which it
#     lives through; every record left is whole;
#   - under a window manager that never shows the window, SIGTERM still ends it at once,
#     and without one the game ends by itself after its bounded wait, saying so.
# Prints the latencies, one line per state. Usage: window_faults.sh GAME NEVER_MAP_WM
set -uo pipefail
. "$(dirname "$0")/xvfb.sh"
bin=$1
nevermap=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy BIN="$bin" NEVERMAP="$nevermap" TMP="$tmp"
# Under the sanitizers start-up and the leak check at exit are slower: longer bounds there.
slow=1
if [ -n "${ASAN_OPTIONS:-}" ]; then
  slow=3
  driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)
  [ -n "$driver" ] && export PRELOAD="$driver" ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
fi
export SLOW=$slow LIMIT_MS=$((1000 * slow))

common='
fail() { echo "FAIL: $*"; [ -f "$TMP/out.log" ] && tail -n 20 "$TMP/out.log"; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
start() {  # start ARGS...: the game in the background, its pid in $pid
  rm -rf "$TMP/data"
  LD_PRELOAD="${PRELOAD:-}" "$BIN" --data-dir "$TMP/data" --mute --echo-log "$@" >"$TMP/out.log" 2>&1 &
  pid=$!
}
window() {  # the game window, once drawn, in $win
  win=""
  for _ in $(seq 1 $((150 * SLOW))); do
    win=$(xdotool search --name "Math Meadow" 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && grep -q "backKey : init" "$TMP/out.log" && break
    sleep 0.1
  done
  [ -n "$win" ] || fail "no window appeared"
  sleep 0.5
}
wait_line() {  # wait_line TEXT: until the game logs it
  for _ in $(seq 1 $((100 * SLOW))); do grep -q "$1" "$TMP/out.log" && return 0; sleep 0.05; done
  fail "the game never logged \"$1\""
}
term() {  # term STATE EXPECTED_STATUS: SIGTERM, the time to the end, the status
  kill -0 $pid 2>/dev/null || fail "$1: the game had already ended"
  t0=$(now_ms)
  kill -TERM $pid
  while kill -0 $pid 2>/dev/null && [ $(( $(now_ms) - t0 )) -lt $((5000 * SLOW)) ]; do sleep 0.01; done
  ms=$(( $(now_ms) - t0 ))
  if kill -0 $pid 2>/dev/null; then kill -9 $pid; fail "$1: still running $ms ms after SIGTERM"; fi
  wait $pid; rc=$?
  echo "SIGTERM latency, $1: $ms ms (status $rc)"
  [ $ms -le $LIMIT_MS ] || fail "$1: SIGTERM took $ms ms, more than $LIMIT_MS"
  [ $rc -eq $2 ] || fail "$1: status $rc, not $2"
  whole
}
whole() {  # every record in the data directory is a whole JSON object
  for f in "$TMP"/data/*.json; do
    [ -e "$f" ] || continue
    [ "$(head -c1 "$f")" = "{" ] && [ "$(tail -c2 "$f")" = "}" ] || fail "$f is not whole"
  done
  ls -a "$TMP/data" 2>/dev/null | grep -q "\.tmp-" && fail "temporary files left in the data directory"
  return 0
}
'
export COMMON="$common"

# A reparenting window manager: its frames come and go under the game's window.
run_in_xvfb 1024x768x24 bash -c '
  eval "$COMMON"
  evilwm -fn fixed >/dev/null 2>&1 &
  sleep 0.3

  start
  window
  term "menu" 0
  grep -q "quit: signal 15" "$TMP/out.log" || fail "no quit line"

  start --scene scene_addition
  window
  eval $(xdotool getwindowgeometry --shell "$win")
  xdotool mousemove --window "$win" $((WIDTH / 8)) $((HEIGHT * 9 / 10)) mousedown 1
  for i in 1 2 3 4 5; do xdotool mousemove --window "$win" $((WIDTH / 8 + i * 20)) $((HEIGHT * 9 / 10 - i * 30)); done
  term "mid-drag" 0
  xdotool mouseup 1 2>/dev/null

  start --scene scene_addition
  window
  xdotool windowunmap "$win"
  wait_line "paused: the window is out of sight"
  term "paused" 0

  # The storm: unmaps and maps from four clients at once, and resizes among them.
  start --scene scene_addition
  window
  storms=""
  for j in 1 2 3 4; do
    ( for i in $(seq 1 40); do xdotool windowunmap "$win" windowmap "$win" 2>/dev/null; done ) &
    storms="$storms $!"
  done
  for j in 1 2; do
    ( for i in $(seq 1 100); do xdotool windowsize "$win" $((500 + RANDOM % 600)) $((400 + RANDOM % 350)) 2>/dev/null; done ) &
    storms="$storms $!"
  done
  wait $storms
  xdotool windowmap "$win" 2>/dev/null
  sleep 0.5
  kill -0 $pid 2>/dev/null || { wait $pid; fail "the storm ended the game (status $?)"; }
  errors=$(grep -c "lived through" "$TMP/out.log")
  pauses=$(grep -c "paused: the window is out of sight" "$TMP/out.log")
  echo "storm lived through: 160 unmaps and maps, 200 resizes, $pauses pauses, X errors logged: $errors"
  term "after the storm" 0
' || exit 1

# A window manager that never shows the window.
run_in_xvfb 1024x768x24 bash -c '
  eval "$COMMON"
  "$NEVERMAP" >"$TMP/wm.log" 2>&1 &
  for _ in $(seq 1 50); do grep -q ready "$TMP/wm.log" && break; sleep 0.1; done
  grep -q ready "$TMP/wm.log" || fail "the window manager did not start"

  export MATHMEADOW_WINDOW_WAIT_MS=$((60000 * SLOW))
  start
  sleep 1
  term "waiting for the window manager" 143

  export MATHMEADOW_WINDOW_WAIT_MS=$((1500 * SLOW))
  start
  t0=$(now_ms)
  wait $pid; rc=$?
  ms=$(( $(now_ms) - t0 ))
  echo "never shown: ended by itself after $ms ms (status $rc)"
  [ $rc -eq 1 ] || fail "status $rc, not 1"
  grep -q "did not show the window within" "$TMP/out.log" || fail "no line saying why"
  [ $(grep -c . "$TMP/out.log") -eq 1 ] || fail "more than one line"
' || exit 1
echo "window faults: all passed"
