# Sourced by the test scripts: start_private_xvfb starts an X server on the first free display
# number and gives the test programs a private temporary folder; stop_private_xvfb undoes both.
xvfb_pid=

start_private_xvfb() {
  local display_no=90
  while [ -e "/tmp/.X11-unix/X$display_no" ] || [ -e "/tmp/.X$display_no-lock" ]; do
    display_no=$((display_no + 1))
  done
  Xvfb ":$display_no" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$display_no" ] && break
    sleep 0.1
  done
  export DISPLAY=":$display_no"
  # Test programs keep their own scratch files under a private temporary folder.
  TMPDIR=$(mktemp -d)
  export TMPDIR
  export XDG_RUNTIME_DIR="$TMPDIR/runtime"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
}

stop_private_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  [ -n "${TMPDIR:-}" ] && [ -d "$TMPDIR" ] && rm -rf "$TMPDIR"
  return 0
}
