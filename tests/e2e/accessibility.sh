#!/usr/bin/env bash
# The window as a screen reader finds it: a real station under its own Xvfb
# and its own D-Bus session with the accessibility bus (AT-SPI), read with
# pyatspi. Every control has its name, every button a tooltip, the view the
# focus, drawn on the screen as a ring, and a description that follows the
# window title and names the stop key; the window's description announces
# each new order to a listener, wherever the focus is.
BASESTATION=$1
# A session bus of its own, which ends with this script and takes the
# accessibility bus and its registry with it.
if [ -z "${ACCESSIBILITY_E2E_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "FAIL: no dbus-run-session (Debian's dbus-daemon)" >&2; exit 1; }
  exec env ACCESSIBILITY_E2E_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/stations.sh"
HELPER="$(dirname "$0")/accessibility.py"
# pyatspi is Debian's, for Debian's Python, whatever python3 stands first on the PATH.
PYTHON=/usr/bin/python3

# The accessibility bus must be up before the station starts, or the station
# would have no tree to show; asking for its address starts it.
bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>&1) \
  || fail "the AT-SPI bus does not start (package at-spi2-core): $bus"
"$PYTHON" -c 'import pyatspi' 2>"$E2E_DIR/pyatspi.log" || fail "no pyatspi: $(cat "$E2E_DIR/pyatspi.log")"

# The station writes its orders to a pipe that a reader leaves after the
# second byte: the next order is refused, and the title says so.
start_display one
(
  DISPLAY=$one_DISPLAY QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$BASESTATION" \
    --port trace:/dev/stdout --listen-port "$(free_port)" 2>"$E2E_DIR/one.log"
) | head -c 2 >/dev/null &
E2E_PIDS+=($!)
find_window one

title() { DISPLAY=$one_DISPLAY xdotool getwindowname "$one_WINDOW"; }
layout() { "$BASESTATION" --print-layout; }

# view_pixel X Y: the colour of the view's pixel X Y as the screen shows it.
view_pixel() {
  DISPLAY=$one_DISPLAY import -window "$one_WINDOW" -depth 8 "$E2E_DIR/shot.ppm"
  convert "$E2E_DIR/shot.ppm" -format "%[hex:p{$1,$2}]" info:
}
# A point of the ring, one pixel inside the view's right edge, where the frame is black.
RING_X=479 RING_Y=100

# The title first shows no order, then, within its quarter of a second, the
# start's order: the view and the title are compared once it stands.
started() { [[ "$(title)" == "démarrage, activation"* ]]; }
within 50 started || fail "the title never showed the start's order: '$(title)'"
STOP_KEY="Échap arrête la base."
descriptions=$(layout | "$PYTHON" "$HELPER" check) || fail "the accessibility tree is not what it should be"
[ "$(sed -n 1p <<<"$descriptions")" = "$(title). $STOP_KEY" ] \
  || fail "the view's description '$(sed -n 1p <<<"$descriptions")' is not the title '$(title)' and the stop key"
[ "$(sed -n 2p <<<"$descriptions")" = "Ordre de la base : démarrage (0). $STOP_KEY" ] \
  || fail "the window's description is '$(sed -n 2p <<<"$descriptions")'"
ring=$(view_pixel $RING_X $RING_Y)
[ "$ring" != 000000 ] || fail "the view holds the focus but shows no ring"

# "Connexion à la base": its order is announced, as the window's new
# description, to a screen reader listening wherever the focus is.
"$PYTHON" "$HELPER" announce 4 "$E2E_DIR/listening" >"$E2E_DIR/announced" 2>"$E2E_DIR/announce.log" &
listener=$!
listening() { [ -e "$E2E_DIR/listening" ]; }
within 100 listening || fail "the listener never listened: $(cat "$E2E_DIR/announce.log")"
click one Connexion
wait "$listener" || fail "the listener failed: $(cat "$E2E_DIR/announce.log")"
grep -qx "Ordre de la base : connexion (1). $STOP_KEY" "$E2E_DIR/announced" \
  || fail "the connection's order was not announced; heard: '$(cat "$E2E_DIR/announced")'"

# "Haut": its order, refused, changes the title; the focus, which the
# click gave the button, goes on to the next control with Tab.
click one Haut
refused() { [[ "$(title)" == *"LE PORT REFUSE LES ORDRES"* ]]; }
within 50 refused || fail "the title never told of the refused order: '$(title)'"
keys one keydown Tab sleep 0.1 keyup Tab
sleep 0.3
after=$(layout | "$PYTHON" "$HELPER" view) || fail "the view is gone from the accessibility tree"
[ "$(sed -n 1p <<<"$after")" = "$(title). $STOP_KEY" ] || fail "the view's description '$(sed -n 1p <<<"$after")' did not follow the title '$(title)'"
[ "$(sed -n 3p <<<"$after")" = unfocused ] || fail "the view still says it has the focus"
ring=$(view_pixel $RING_X $RING_Y)
[ "$ring" = 000000 ] || fail "the ring stays on the screen (#$ring) once the view has lost the focus"
echo "accessibility: 1 passed, 0 failed"
