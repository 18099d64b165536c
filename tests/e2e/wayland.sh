#!/usr/bin/env bash
# The station under a real Wayland compositor (weston on an Xvfb, whose seat
# xdotool drives): the title bar's maximise is refused without ending the
# program, and a compositor that goes away while Left is held leaves the
# base stopped with --safe-stop (and as it was without).
BASESTATION=$1
source "$(dirname "$0")/stations.sh"
FIND_VIEW="$(dirname "$0")/find_view.py"
SCREEN_W=1024
SCREEN_H=768

# start_weston: a compositor on a fresh Xvfb; sets WESTON_PID, DISPLAY and
# the Wayland socket in the private XDG_RUNTIME_DIR.
start_weston() {
  start_display wl
  export DISPLAY=$wl_DISPLAY XDG_RUNTIME_DIR="$E2E_DIR/runtime-$RANDOM"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  weston --backend=x11-backend.so --socket=wayland-e2e --width=$SCREEN_W --height=$SCREEN_H \
    --idle-time=0 >"$E2E_DIR/weston.log" 2>&1 &
  WESTON_PID=$!
  E2E_PIDS+=("$WESTON_PID")
  within 100 test -S "$XDG_RUNTIME_DIR/wayland-e2e" || fail "weston did not start"
}

# find_view: sets VIEW_X and VIEW_Y, the view's top-left on the screen, once
# the station shows it; the compositor chose where.
find_view() {
  local at=""
  for _ in $(seq 100); do
    at=$(python3 "$FIND_VIEW" "$SCREEN_W") && break
    sleep 0.1
  done
  [ -n "$at" ] || fail "no view on the screen"
  read -r VIEW_X VIEW_Y <<<"$at"
}

# The title bar that Qt draws above the view, and its maximise button.
TITLE_ABOVE=15
MAXIMISE_RIGHT_OF_VIEW=719

# press X Y: a human click at screen coordinates.
press() { xdotool mousemove "$1" "$2" mousedown 1 sleep "$(hold_time)" mouseup 1; sleep 0.15; }

# click_control CONTROL...: clicks controls by the layout, from the view's corner.
click_control() {
  local control x y
  for control in "$@"; do
    read -r x y <<<"$(centre_of "$control")"
    press $((VIEW_X + x)) $((VIEW_Y + y))
  done
}

# run_case SAFE_STOP: one station on one compositor, through maximise and
# the compositor's end with Left held; sets LAST_CODE to the port's last code.
# (Run in this shell, not in a subshell, so that the cleanup knows its processes.)
run_case() {
  start_weston
  local file="$E2E_DIR/wayland-$1.port"
  WAYLAND_DISPLAY=wayland-e2e QT_QPA_PLATFORM=wayland "$BASESTATION" --port "trace:$file" \
    --listen-port "$(free_port)" $([ "$1" = on ] && echo --safe-stop) >"$E2E_DIR/wayland-$1.log" 2>&1 &
  local station=$!
  E2E_PIDS+=("$station")
  find_view
  # Bring the whole title bar on the screen: drag it to the top left.
  xdotool mousemove $((VIEW_X + 200)) $((VIEW_Y - TITLE_ABOVE)) mousedown 1 sleep 0.1 \
    mousemove 300 40 sleep 0.1 mouseup 1
  sleep 0.5
  find_view
  local before="$VIEW_X $VIEW_Y"
  press $((VIEW_X + MAXIMISE_RIGHT_OF_VIEW)) $((VIEW_Y - TITLE_ABOVE))
  sleep 1
  kill -0 "$station" 2>/dev/null || fail "maximise ended the station"
  find_view
  [ "$VIEW_X $VIEW_Y" = "$before" ] || fail "the window moved from $before to $VIEW_X $VIEW_Y"

  click_control Connexion Clavier
  hold_key wl Left
  for _ in $(seq 100); do
    [ "$(port_bytes "$file" | awk '{print $NF}')" = 7 ] && break
    sleep 0.05
  done
  [ "$(port_bytes "$file" | awk '{print $NF}')" = 7 ] || fail "Left did not steer ($(port_bytes "$file"))"
  kill -KILL "$WESTON_PID"
  local status=0
  wait "$station" 2>/dev/null || status=$?
  sleep 0.3
  release_key wl Left
  echo "wayland: safe stop $1: compositor killed with Left held, station exit $status," \
    "port ends '$(port_bytes "$file" | tr ' ' '\n' | tail -3 | tr '\n' ' ')'"
  LAST_CODE=$(last_code "$file")
}

run_case on
[ "$LAST_CODE" = 9 ] || fail "with --safe-stop the port ends with $LAST_CODE"
run_case off
echo "wayland: 1 passed, 0 failed"
