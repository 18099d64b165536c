# Sourced by every script that needs a private X server.
# start_xvfb VAR [SCREEN]: starts an Xvfb on a display number that it picks
# itself (no races with other servers on this machine), waits until it
# answers, sets VAR to ":N" and XVFB_PID to the server's process id. A server
# that never answers (another one on this machine took its socket) is
# replaced by a new one, twice at most.
# -noreset: by default the server resets when its last client leaves, and a
# client that connects during that reset (the program started right after
# the probe below) is refused now and then on a loaded machine.
start_xvfb() {
  local fifo number _
  for _ in 1 2 3; do
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${2:-1024x768x24}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    number=""
    read -r -t 20 number <"$fifo" || true
    rm -f "$fifo"
    if [ -n "$number" ]; then
      for _ in $(seq 50); do
        if DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1; then
          printf -v "$1" ':%s' "$number"
          return 0
        fi
        sleep 0.1
      done
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  done
  echo "Xvfb did not start" >&2
  return 1
}
