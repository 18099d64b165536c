#!/usr/bin/env bash
# Every screen: at twice the scale on a 1280 x 800 screen the window lies
# wholly on the screen and the overlay's text is drawn at the screen's
# resolution, its glyphs' edges smoothed (greys between black and white),
# where at the scale of one its glyphs are whole white pixels; with
# --port sim on a 1280 x 1024 screen the station and the simulated base
# stand side by side, not over each other.
BASESTATION=$1
export BASESTATION_SIM=$2
source "$(dirname "$0")/stations.sh"

sim_pids() { sed -n 's/.*the simulated base runs as process \([0-9][0-9]*\),.*/\1/p' "$E2E_DIR"/*.log 2>/dev/null || true; }
end_sims() { for pid in $(sim_pids); do kill -KILL "$pid" 2>/dev/null || true; done; }
stations_cleanup=$(trap -p EXIT)
stations_cleanup=${stations_cleanup#trap -- \'}
stations_cleanup=${stations_cleanup%\' EXIT}
trap "end_sims; $stations_cleanup" EXIT

# start_scaled NAME SCREEN SCALE ARGS...: a station on an Xvfb of that
# screen size, at that scale factor; sets ${NAME}_DISPLAY and ${NAME}_WINDOW.
start_scaled() {
  local name=$1 screen=$2 scale=$3
  shift 3
  start_xvfb "${name}_DISPLAY" "$screen" || fail "Xvfb did not start"
  E2E_PIDS+=("$XVFB_PID")
  local display_var="${name}_DISPLAY"
  DISPLAY=${!display_var} QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$BASESTATION" --listen-port "$(free_port)" \
    "$@" >"$E2E_DIR/$name.log" 2>&1 &
  E2E_PIDS+=($!)
  find_window "$name"
}

# geometry NAME WINDOW: "X Y WIDTH HEIGHT" of the window on NAME's display.
geometry() {
  local display_var="${1}_DISPLAY"
  DISPLAY=${!display_var} xdotool getwindowgeometry --shell "$2" \
    | awk -F= '{v[$1] = $2} END {print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]}'
}

# overlay_colours NAME: the distinct colours of the overlay's first line
# ("DxDraw: Initialised."), taken from the screen, clear of the focus ring.
overlay_colours() {
  local display_var="${1}_DISPLAY" window_var="${1}_WINDOW" x y w h
  read -r x y w h <<<"$(geometry "$1" "${!window_var}")"
  local scale
  scale=$(awk -v w="$w" 'BEGIN {print w / 757}')
  local crop
  crop=$(awk -v s="$scale" -v x="$x" -v y="$y" \
    'BEGIN {printf "%dx%d+%d+%d", 120 * s, 10 * s, x + 4 * s, y + 4 * s}')
  DISPLAY=${!display_var} import -window root -crop "$crop" +repage "$E2E_DIR/$1-overlay.png"
  convert "$E2E_DIR/$1-overlay.png" -format %k info:
}
# Once the view has drawn a frame, the overlay's white is there.
overlay_drawn() { [ "$(overlay_colours "$1")" -ge 2 ]; }

# At twice the scale on 1280 x 800, the window would be 1514 x 824.
start_scaled double 1280x800x24 2 --port none
within 100 overlay_drawn double || fail "double: the overlay never showed"
read -r x y w h <<<"$(geometry double "$double_WINDOW")"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 800 ] \
  || fail "at scale 2 the window stands at $x,$y, $w x $h, beyond the 1280 x 800 screen"
[ $((w * 412)) -ge $((h * 757 - 757)) ] && [ $((w * 412)) -le $((h * 757 + 757)) ] \
  || fail "at scale 2 the window is $w x $h: not in the proportions of 757 x 412"
[ "$w" -gt 757 ] || fail "at scale 2 the window is $w x $h: no larger than at scale 1"
colours=$(overlay_colours double)
[ "$colours" -ge 4 ] || fail "at scale 2 the overlay's text has $colours colours: its glyphs are not smoothed"
echo "screens: at scale 2 on 1280 x 800, the window is $w x $h at $x,$y; the overlay's text has $colours colours"

start_scaled single 1280x800x24 1 --port none
within 100 overlay_drawn single || fail "single: the overlay never showed"
read -r x y w h <<<"$(geometry single "$single_WINDOW")"
[ "$w $h" = "757 412" ] || fail "at scale 1 the window is $w x $h"
colours=$(overlay_colours single)
[ "$colours" = 2 ] || fail "at scale 1 the overlay's text has $colours colours, not black and white alone"
echo "screens: at scale 1, the window is 757 x 412; the overlay's text is black and white alone"

# The station and the simulated base on one 1280 x 1024 screen.
start_scaled pair 1280x1024x24 1 --port sim
sim_window=""
for _ in $(seq 100); do
  sim_window=$(DISPLAY=$pair_DISPLAY xdotool search --name "Base simulée" 2>/dev/null | head -1 || true)
  [ -n "$sim_window" ] && break
  sleep 0.1
done
[ -n "$sim_window" ] || fail "pair: no window of the simulated base"
apart() {
  read -r sx sy sw sh <<<"$(geometry pair "$pair_WINDOW")"
  read -r bx by bw bh <<<"$(geometry pair "$sim_window")"
  [ $((sx + sw)) -le "$bx" ] || [ $((bx + bw)) -le "$sx" ] || [ $((sy + sh)) -le "$by" ] || [ $((by + bh)) -le "$sy" ]
}
within 50 apart || fail "the station ($(geometry pair "$pair_WINDOW")) and the simulated base ($(geometry pair "$sim_window")) overlap"
echo "screens: station at $(geometry pair "$pair_WINDOW"), simulated base at $(geometry pair "$sim_window"): apart"
echo "screens: 1 passed, 0 failed"
