# Sourced by the window tests. A virtual X server on a display it picks itself (-displayfd):
# window tests run side by side, and `xvfb-run -a` can hand two of them the same number.
run_in_xvfb() {  # run_in_xvfb SCREEN CMD...: CMD with DISPLAY set to a new server of SCREEN (WxHxD)
  local screen=$1
  shift
  local dir
  dir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  local xpid=$!
  for _ in $(seq 1 300); do
    [ -s "$dir/display" ] && break
    kill -0 $xpid 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    kill $xpid 2>/dev/null
    rm -rf "$dir"
    return 1
  fi
  local rc=0
  DISPLAY=":$(head -n1 "$dir/display")" "$@" || rc=$?
  kill $xpid 2>/dev/null
  wait $xpid 2>/dev/null
  rm -rf "$dir"
  return $rc
}
