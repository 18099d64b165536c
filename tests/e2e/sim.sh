#!/usr/bin/env bash
# A station on the simulated base (--port sim): steered by a held key and by
# arrow clicks, the base's pose file shows the motion the orders make; a
# station killed with a move latched leaves the base driving to the wall,
# and with --safe-stop its guard's stop stops it. The simulator outlives its
# station by design: the script ends it itself.
BASESTATION=$1
export BASESTATION_SIM=$2
source "$(dirname "$0")/stations.sh"
source "$(dirname "$0")/sim_stations.sh"

# Arrow clicks and a held key, on a station in computer mode at 0.3 m/s.
start_sim_station one "-platform offscreen" --listen-port "$(free_port)"
click one Connexion
pose_of one 1 stopped
click one Haut
pose_of one 5 moving
read -r t5 x5 y5 <<<"$POSE"
sleep 1
click one Stop
pose_of one 9 stopped "$t5"
read -r t9 x9 y9 <<<"$POSE"
# Up, and only up, for the time between the two clicks, at 0.3 m/s.
check "'^' did not move the base up until '@'" \
  'v[1] == v[3] && v[4] < v[2] && v[6] - v[5] >= 1 && (v[2] - v[4]) - 0.3 * (v[6] - v[5]) < 0.002 && (v[2] - v[4]) - 0.3 * (v[6] - v[5]) > -0.002' \
  "$x5" "$y5" "$x9" "$y9" "$t5" "$t9"
echo "sim: '^' then '@' 1 s later: up $(awk -v a="$y5" -v b="$y9" 'BEGIN { printf "%.3f", a - b }') m in $(awk -v a="$t5" -v b="$t9" 'BEGIN { printf "%.3f", b - a }') s"

click one Clavier
keys one keydown Left sleep 1.0 keyup Left
pose_of one 7 moving "$t9"
read -r t7 x7 _ <<<"$POSE"
pose_of one 9 stopped "$t7"
read -r ts xs _ <<<"$POSE"
# 0.3 m a second for the time the move was latched, to the millimetre; and
# that time is the 1.0 s held, give or take the station's first and last
# ticks and the key's way to it (a tick is 1/60 s under Xvfb, more in a
# sanitizer build on a loaded machine: 0.1 s allowed).
check "Left held for 1.0 s did not drive the base left at 0.3 m/s for the time it was latched" \
  '(v[1] - v[2]) - 0.3 * (v[4] - v[3]) < 0.002 && (v[1] - v[2]) - 0.3 * (v[4] - v[3]) > -0.002' \
  "$x7" "$xs" "$t7" "$ts"
check "Left held for 1.0 s was not latched for 1.0 s" 'v[2] - v[1] > 0.9 && v[2] - v[1] < 1.1' "$t7" "$ts"
echo "sim: Left held 1.0 s: left $(awk -v a="$x7" -v b="$xs" 'BEGIN { printf "%.3f", a - b }') m" \
  "in $(awk -v a="$t7" -v b="$ts" 'BEGIN { printf "%.3f", b - a }') s latched"

# killed_with_left_held NAME "SIM ARGS" STATION ARGS...: the station killed
# outright while Left is held, at 1 m/s (1.8 m from the start to the left wall).
killed_with_left_held() {
  local name=$1 sim_args=$2 pid_var="${1}_PID"
  shift 2
  start_sim_station "$name" "--speed 1 $sim_args" --listen-port "$(free_port)" "$@"
  click "$name" Connexion Clavier
  hold_key "$name" Left
  pose_of "$name" 7 moving
  kill -KILL "${!pid_var}"
  wait "${!pid_var}" 2>/dev/null || true
  release_key "$name" Left
  within 100 grep -q "station partie" "$E2E_DIR/$name.log" || fail "$name: the simulator never saw its station go"
}

killed_with_left_held plain "-platform offscreen"
pose_of plain 7 wall
read -r _ xw _ <<<"$POSE"
check "the base did not drive on to the left wall" 'v[1] > 0.199 && v[1] < 0.201' "$xw"
grep -q "station partie (fin de entrée standard) : la base garde son dernier ordre, 7 (à gauche)" "$E2E_DIR/plain.log" \
  || fail "the simulator did not say it keeps the move: $(cat "$E2E_DIR/plain.log")"
echo "sim: station killed with Left held: the base drove on to the wall at x = $xw"

# With the safe stop the guard writes 9 after the station's end, before the
# simulator sees the end of its input. Here the simulator shows its window
# on the station's display, below the station's: it must not take the focus
# that the safe stop watches.
killed_with_left_held guarded "-qwindowgeometry +0+600" --safe-stop
# The guard's own stop: the move was still latched at the station's end (no
# stop for a focus lost to the simulator's window came before).
grep -q "stop guard: the station ended with a moving order latched: stop written to the port" "$E2E_DIR/guarded.log" \
  || fail "the stop was not the guard's: $(cat "$E2E_DIR/guarded.log")"
grep -q "station partie (fin de entrée standard) : la base garde son dernier ordre, 9 (Stop !)" "$E2E_DIR/guarded.log" \
  || fail "the guard's stop did not come before the end: $(cat "$E2E_DIR/guarded.log")"
pose_of guarded 7 moving
read -r t7 _ <<<"$POSE"
pose_of guarded 9 stopped "$t7"
read -r ts xs _ <<<"$POSE"
# Beyond the time the wall would have taken.
sleep 2
! has_pose guarded 7 wall || fail "the base drove on to the wall after the guard's stop"
echo "sim: station with --safe-stop killed with Left held: stopped at x = $xs," \
  "$(awk -v a="$t7" -v b="$ts" 'BEGIN { printf "%.0f", (b - a) * 1000 }') ms after the move began"

# A client's held Left drives its server's simulated base.
server_port=$(free_port)
start_sim_station server "-platform offscreen" --listen-port "$server_port"
start_station client --listen-port "$(free_port)" --server-port "$server_port"
click server Connexion Reseau Serveur
click client Connexion Reseau Client Clavier
sleep 0.5
keys client keydown Left sleep 1.0 keyup Left
pose_of server 7 moving
read -r t7 x7 _ <<<"$POSE"
pose_of server 9 stopped "$t7"
read -r ts xs _ <<<"$POSE"
check "the client's Left held 1.0 s did not drive the server's base about 0.3 m" \
  '(v[1] - v[2]) > 0.25 && (v[1] - v[2]) < 0.35' "$x7" "$xs"
echo "sim: a client's Left held 1.0 s drove its server's base $(awk -v a="$x7" -v b="$xs" 'BEGIN { printf "%.3f", a - b }') m"
echo "sim: 1 passed, 0 failed"
