# Sourced by every script that needs a private X server.
# start_xvfb VAR [SCREEN]: starts an Xvfb on a display number that it picks
# itself (no races with other servers on this machine), sets VAR to ":N" and
# XVFB_PID to the server's process id.
start_xvfb() {
  local fifo number
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${2:-1024x768x24}" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  if ! read -r -t 20 number <"$fifo"; then
    rm -f "$fifo"
    echo "Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  # Named is not yet answering: wait until a client gets through.
  local _
  for _ in $(seq 50); do
    DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
  done
  printf -v "$1" ':%s' "$number"
}
