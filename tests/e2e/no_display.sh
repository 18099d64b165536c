#!/usr/bin/env bash
# Without a display the station ends as on any other start-up failure: one
# line on standard error and exit status 2, with nothing written to its
# port. With a platform that needs no display, and Qt's own options beside
# the station's, it starts.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

# A display number with no X server behind it.
absent_display() {
  local n
  for n in $(seq 500 599); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo ":$n"; return; }
  done
  fail "no free display number"
}

# run_without_display NAME ENV...: runs the station under exactly the given
# display variables, expecting the one-line failure.
run_without_display() {
  local name=$1; shift
  local port="$E2E_DIR/$name.port" status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$E2E_DIR" "$@" \
    timeout 20 "$BASESTATION" --port "trace:$port" >"$E2E_DIR/$name.out" 2>"$E2E_DIR/$name.err" || status=$?
  [ "$status" -eq 2 ] || fail "$name: exit status $status, expected 2"
  [ ! -s "$E2E_DIR/$name.out" ] || fail "$name: printed on standard output: $(cat "$E2E_DIR/$name.out")"
  [ "$(wc -l <"$E2E_DIR/$name.err")" -eq 1 ] || fail "$name: not one line on standard error: $(cat "$E2E_DIR/$name.err")"
  grep -q '^basestation: cannot open the window: no usable display (' "$E2E_DIR/$name.err" \
    || fail "$name: unexpected message: $(cat "$E2E_DIR/$name.err")"
  [ ! -s "$port" ] || fail "$name: written to the port: $(port_bytes "$port")"
}

run_without_display unset
run_without_display no-x-server DISPLAY="$(absent_display)"
# The platform's own reason, in the same line.
grep -q ': could not connect to display :' "$E2E_DIR/no-x-server.err" \
  || fail "the message does not give the platform's reason: $(cat "$E2E_DIR/no-x-server.err")"
run_without_display no-compositor QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=basestation-no-compositor
grep -q 'WAYLAND_DISPLAY="basestation-no-compositor"' "$E2E_DIR/no-compositor.err" \
  || fail "the message does not name the Wayland display: $(cat "$E2E_DIR/no-compositor.err")"

# A bad option is still reported as such, display or not.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$BASESTATION" --listen-port 0 2>"$E2E_DIR/option.err" || status=$?
[ "$status" -eq 2 ] && grep -q "bad --listen-port" "$E2E_DIR/option.err" \
  || fail "bad option: status $status, $(cat "$E2E_DIR/option.err")"

# Qt's offscreen platform needs no display, named with Qt's own option; the
# station starts and writes its first order (0).
port="$E2E_DIR/offscreen.port"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$E2E_DIR" \
  "$BASESTATION" -platform offscreen -style fusion --port "trace:$port" --listen-port "$(free_port)" \
  >"$E2E_DIR/offscreen.log" 2>&1 &
pid=$!
E2E_PIDS+=("$pid")
within 200 test -e "$port" || fail "the offscreen station opened no port"
expect_port "$port" "0"
kill -0 "$pid" 2>/dev/null || fail "the offscreen station ended"

echo "no_display: 1 passed, 0 failed"
