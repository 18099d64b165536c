#!/usr/bin/env bash
# The station under a real Wayland compositor (weston on an Xvfb, whose seat
# xdotool drives): a maximise, by the title bar or by the compositor, is
# refused without ending the program, a drag on the frame's corner does not
# leave the window larger, and a compositor that goes away while
# Left is held leaves the base stopped with --safe-stop (and as it was without).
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
  # No panel: a click that the compositor takes somewhere else than meant
  # must not land on the panel's launcher and open a terminal over the view.
  # Drawn in software, which costs a busy machine less than GL emulated on it.
  printf '[shell]\npanel-position=none\n' >"$E2E_DIR/weston.ini"
  weston --config="$E2E_DIR/weston.ini" --backend=x11-backend.so --use-pixman --socket=wayland-e2e \
    --width=$SCREEN_W --height=$SCREEN_H --idle-time=0 >"$E2E_DIR/weston.log" 2>&1 &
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

# settled_view: find_view, once two looks a third of a second apart agree: a
# busy compositor may still be moving the window.
settled_view() {
  local last=""
  find_view
  for _ in $(seq 30); do
    last="$VIEW_X $VIEW_Y"
    sleep 0.3
    find_view
    [ "$VIEW_X $VIEW_Y" = "$last" ] && return
  done
  fail "the window never stood still"
}

# restored WIRE COUNT: the station's protocol log (WAYLAND_DEBUG) shows COUNT
# maximises answered in whole: the station asked to be restored, and took
# the restored state the compositor then gave it.
restored() {
  awk -v count="$2" '/unset_maximized\(\)/ { asked = 1 }
       asked && /xdg_toplevel@[0-9]+\.configure\(0, 0,/ { given = 1 }
       given && /ack_configure\(/ { answered++; asked = given = 0 }
       END { exit answered < count }' "$1"
}

# The title bar that Qt draws above the view (the middle of its height),
# and its maximise button.
TITLE_ABOVE=15
MAXIMISE_RIGHT_OF_VIEW=719

# press X Y: a human click at screen coordinates: the pointer comes to rest
# on the spot, then the button goes down and up.
press() { xdotool mousemove "$1" "$2" sleep 0.2 mousedown 1 sleep "$(hold_time)" mouseup 1; sleep 0.15; }

# click_control CONTROL...: clicks controls by the layout, from the view's corner.
click_control() {
  local control x y
  for control in "$@"; do
    read -r x y <<<"$(centre_of "$control")"
    press $((VIEW_X + x)) $((VIEW_Y + y))
  done
}

# drag_on_screen: brings the whole title bar on the screen, where the
# compositor may have placed it partly above the top edge: drags the window
# by the title bar's lowest line, which is on the screen, holding still long
# enough for the station to ask the compositor for the move. False if the
# window stays.
VIEW_TOP_DRAGGED=60
GRAB_ABOVE=4
drag_on_screen() {
  xdotool mousemove $((VIEW_X + 200)) $((VIEW_Y - GRAB_ABOVE)) sleep 0.6 mousedown 1 sleep 0.5 \
    mousemove 300 $((VIEW_TOP_DRAGGED - GRAB_ABOVE)) sleep 0.2 mouseup 1
  settled_view
  ((VIEW_Y == VIEW_TOP_DRAGGED))
}

# window_sizes WIRE [FROM_LINE]: each size the station gave its window in
# the protocol log (after line FROM_LINE), title bar and frame included, one
# "W H" a line.
window_sizes() {
  tail -n +$((${2:-0} + 1)) "$1" | grep -o 'xdg_surface@[0-9]*\.set_window_geometry(0, 0, [0-9]*, [0-9]*)' \
    | sed 's/.*(0, 0, \([0-9]*\), \([0-9]*\))/\1 \2/'
}
window_size() { window_sizes "$1" | tail -1; }
size_is() { [ "$(window_size "$1")" = "$2" ]; }
# took_another_size WIRE FROM_LINE SIZE: after line FROM_LINE, the window took a size other than SIZE.
took_another_size() { window_sizes "$1" "$2" | grep -qvx "$3"; }

# The frame's bottom-right corner, where Qt's title bar lets the operator
# resize the window: just outside the view's area by the frame's width.
CORNER_RIGHT_OF_VIEW=758
CORNER_BELOW_VIEW=413

# drag_corner_out: the operator drags that corner 100 by 80 pixels outwards.
drag_corner_out() {
  local x=$((VIEW_X + CORNER_RIGHT_OF_VIEW)) y=$((VIEW_Y + CORNER_BELOW_VIEW))
  xdotool mousemove $x $y sleep 0.3 mousedown 1 sleep 0.3 mousemove $((x + 40)) $((y + 30)) sleep 0.2 \
    mousemove $((x + 100)) $((y + 80)) sleep 0.3 mouseup 1
}

# got_a_click WIRE: the station's protocol log shows a pointer button.
got_a_click() { grep -q 'wl_pointer@[0-9]*\.button(' "$1"; }

# run_case SAFE_STOP: one station on one compositor, through maximise and
# the compositor's end with Left held; sets LAST_CODE to the port's last code,
# or COMPOSITOR_FAILED to yes.
# (Run in this shell, not in a subshell, so that the cleanup knows its processes.)
run_case() {
  start_weston
  local file="$E2E_DIR/wayland-$1.port" wire="$E2E_DIR/wayland-$1.wire"
  # The protocol log goes to its own file; the station's own lines to its log.
  WAYLAND_DISPLAY=wayland-e2e QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$BASESTATION" \
    --port "trace:$file" --listen-port "$(free_port)" $([ "$1" = on ] && echo --safe-stop) \
    2> >(tee "$wire" | grep -v '^\[ *[0-9.]*\] ' >"$E2E_DIR/wayland-$1.log") &
  local station=$!
  E2E_PIDS+=("$station")
  find_view
  if ! drag_on_screen && ! drag_on_screen; then
    got_a_click "$wire" && fail "the station was dragged twice but stays where it was ($VIEW_X $VIEW_Y)"
    # Now and then weston on Xvfb stops following the pointer from the start
    # (it reports one entry at a corner and no motion): not the station's
    # doing, so that case starts again on a new compositor.
    echo "wayland: the compositor delivers no click ($(grep -c 'wl_pointer@' "$wire") pointer events reached the station); starting it again" >&2
    kill "$station" "$WESTON_PID" 2>/dev/null || true
    wait "$station" "$WESTON_PID" 2>/dev/null || true
    COMPOSITOR_FAILED=yes
    return
  fi
  local before="$VIEW_X $VIEW_Y"
  # Maximised by the title bar's button, then by the compositor's own key.
  press $((VIEW_X + MAXIMISE_RIGHT_OF_VIEW)) $((VIEW_Y - TITLE_ABOVE))
  within 100 restored "$wire" 1 || fail "the station did not answer the title bar's maximise"
  xdotool key super+shift+m
  within 100 restored "$wire" 2 || fail "the station did not answer the compositor's maximise"
  kill -0 "$station" 2>/dev/null || fail "a maximise ended the station"
  settled_view
  [ "$VIEW_X $VIEW_Y" = "$before" ] || fail "the window moved from $before to $VIEW_X $VIEW_Y"

  # Dragged larger by its corner, the window takes the offered size, then its own back.
  local size from
  size=$(window_size "$wire")
  from=$(wc -l <"$wire")
  drag_corner_out
  within 50 took_another_size "$wire" "$from" "$size" || fail "the corner's drag offered the window no other size"
  sleep 0.5
  within 50 size_is "$wire" "$size" || fail "dragged larger, the window stays $(window_size "$wire"), not $size"
  settled_view
  [ "$VIEW_X $VIEW_Y" = "$before" ] || fail "the resize moved the window from $before to $VIEW_X $VIEW_Y"

  click_control Connexion
  wait_for_code "$file" 1
  click_control Clavier
  hold_key wl Left
  within 100 ends_with_code "$file" 7 || fail "Left did not steer ($(port_bytes "$file"))"
  kill -KILL "$WESTON_PID"
  local status=0
  wait "$station" 2>/dev/null || status=$?
  sleep 0.3
  release_key wl Left
  echo "wayland: safe stop $1: compositor killed with Left held, station exit $status," \
    "port ends '$(port_bytes "$file" | tr ' ' '\n' | tail -3 | tr '\n' ' ')'"
  LAST_CODE=$(last_code "$file")
}

# run_case_on_a_working_compositor SAFE_STOP: run_case, on a new compositor
# when one delivers no input, eight times at most: on a machine busy with a
# sanitizer build's tests, four in a row were seen to follow no pointer.
run_case_on_a_working_compositor() {
  for _ in 1 2 3 4 5 6 7 8; do
    COMPOSITOR_FAILED=no
    run_case "$1"
    [ "$COMPOSITOR_FAILED" = yes ] || return 0
    sleep 1
  done
  fail "eight compositors in a row delivered no click"
}

run_case_on_a_working_compositor on
[ "$LAST_CODE" = 9 ] || fail "with --safe-stop the port ends with $LAST_CODE"
run_case_on_a_working_compositor off
echo "wayland: 1 passed, 0 failed"
