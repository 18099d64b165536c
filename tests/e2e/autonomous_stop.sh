#!/usr/bin/env bash
# Escape on a station whose simulated base wanders in the autonomous mode: a
# base in that mode takes no stop, so the station takes it back under the
# computer's command (2) before the stop (9), and the base stands still from
# then on; the latch keeps the autonomous mode from being chosen again until
# Ctrl+R.
BASESTATION=$1
export BASESTATION_SIM=$2
source "$(dirname "$0")/stations.sh"
source "$(dirname "$0")/sim_stations.sh"

start_sim_station auto "-platform offscreen" --listen-port "$(free_port)"
click auto Connexion Autonome
pose_of auto 3 wandering
read -r wandering _ <<<"$POSE"
sleep 1
keys auto keydown Escape sleep "$(hold_time)" keyup Escape
pose_of auto 9 stopped "$wandering"
read -r stopped x y <<<"$POSE"
# codes_after TIME: the codes of the pose lines after TIME, in turn, repeats merged.
codes_after() { awk -v after="$1" '$1 > after && $4 != last { printf "%s%s", sep, $4; sep = " "; last = $4 }' "$E2E_DIR/auto.pose"; }
[ "$(codes_after "$wandering")" = "3 2 9" ] \
  || fail "Escape in the autonomous mode: the base got '$(codes_after "$wandering")' after its 3, expected 2 then 9"
# Over a second of the simulator's clock: a base in motion writes a pose
# line at every one of its ticks, a still one none.
sleep 1
click auto Autonome
sleep 0.5
moved=$(awk -v after="$stopped" -v x="$x" -v y="$y" '$1 > after && ($2 != x || $3 != y || $5 != "stopped")' "$E2E_DIR/auto.pose")
[ -z "$moved" ] || fail "the base moved after Escape's stop (pose lines since: $moved)"
echo "autonomous stop: Escape after 1 s of wandering: the base got $(codes_after "$wandering"), then stood at ($x, $y); \"Mode Autonome\" clicked while latched changed nothing"
echo "autonomous stop: the station's title: $(DISPLAY=$auto_DISPLAY xdotool getwindowname "$auto_WINDOW")"
echo "autonomous stop: 1 passed, 0 failed"
