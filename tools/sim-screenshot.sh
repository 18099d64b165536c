#!/usr/bin/env bash
# Takes docs/sim.png: a station on the simulated base (--port sim), the two
# windows side by side on a private Xvfb, the base driven with the arrows
# and the keyboard, taken with `import -window root` while Right is held.
# Usage: tools/sim-screenshot.sh [BUILD]   (after ./dev run or ./dev test)
BUILD=${1:-$(dirname "$0")/../build}
BASESTATION=$BUILD/bin/basestation
export BASESTATION_SIM=$BUILD/bin/basestation-sim
source "$(dirname "$0")/../tests/e2e/stations.sh"
out=$(dirname "$0")/../docs/sim.png

# Wide enough for the station, which stands in the top-left corner beside
# its simulated base, and the simulator beside it.
start_xvfb shot_DISPLAY 2800x560x24 || fail "Xvfb did not start"
E2E_PIDS+=("$XVFB_PID")
station_left=0
sim_left=$((station_left + 757 + 12))
DISPLAY=$shot_DISPLAY QT_QPA_PLATFORM=xcb "$BASESTATION" --listen-port "$(free_port)" \
  --port "sim:-qwindowgeometry +$sim_left+40 --pose $E2E_DIR/shot.pose" >"$E2E_DIR/shot.log" 2>&1 &
E2E_PIDS+=($!)
find_window shot "$E2E_DIR/shot.pose"
sim_pid=$(sed -n 's/.*the simulated base runs as process \([0-9][0-9]*\),.*/\1/p' "$E2E_DIR/shot.log")
[ -n "$sim_pid" ] && E2E_PIDS+=("$sim_pid")

click shot Connexion Haut
sleep 1.5
click shot Stop Clavier
keys shot keydown Left sleep 2 keyup Left sleep 0.3 keydown Up sleep 1 keyup Up sleep 0.3 keydown Right
sleep 0.7
DISPLAY=$shot_DISPLAY import -window root -crop "$((sim_left + 1000 + 8))x560+0+0" +repage "$out"
keys shot keyup Right
echo "sim-screenshot: $out"
