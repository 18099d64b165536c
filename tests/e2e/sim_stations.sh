# Shared by the end-to-end scripts that run stations on the simulated base
# (--port sim). Source it after stations.sh, with BASESTATION_SIM exported.
# The simulator outlives its station by design: the scripts end it here.

# The simulators' pids, which each station says when it starts one; ended
# before stations.sh's own clean-up takes their logs away.
sim_pids() { sed -n 's/.*the simulated base runs as process \([0-9][0-9]*\),.*/\1/p' "$E2E_DIR"/*.log 2>/dev/null || true; }
end_sims() {
  local pid
  for pid in $(sim_pids); do kill -KILL "$pid" 2>/dev/null || true; done
}
stations_cleanup=$(trap -p EXIT)
stations_cleanup=${stations_cleanup#trap -- \'}
stations_cleanup=${stations_cleanup%\' EXIT}
trap "end_sims; $stations_cleanup" EXIT

# start_sim_station NAME "SIM ARGS" STATION ARGS...: a station whose port is
# a simulator writing its pose to $E2E_DIR/NAME.pose; once the simulator has
# the station's start order, which the station gives once its window is up
# (the simulator's own first line comes before: a click then may find no
# window to take it).
start_sim_station() {
  local name=$1 sim_args=$2
  shift 2
  start_on_display "$name" "$E2E_DIR/$name.pose" --port "sim:--pose $E2E_DIR/$name.pose $sim_args" "$@"
  pose_of "$name" 0 disconnected
}

# first_pose NAME CODE STATE [AFTER]: "TIME X Y" of the first such line after time AFTER.
first_pose() {
  awk -v c="$2" -v s="$3" -v after="${4:--1}" \
    '$4 == c && $5 == s && $1 > after { print $1, $2, $3; exit }' "$E2E_DIR/$1.pose"
}
# has_pose NAME CODE STATE [AFTER]: the pose file has such a line.
has_pose() { [ -n "$(first_pose "$@")" ]; }
# pose_of NAME CODE STATE [AFTER]: sets POSE to first_pose's line once the
# simulator has written it (an order takes its way through the station, and
# a client's through its server, before it is there), or the script fails.
pose_of() {
  within 100 has_pose "$@" || fail "$1: no '$2 $3' after ${4:-the start} in the pose file: $(cat "$E2E_DIR/$1.pose")"
  POSE=$(first_pose "$@")
}
# check "WHAT" AWK-CONDITION VALUES...: fails unless the condition holds of $1, $2, ...
check() {
  local what=$1 condition=$2
  shift 2
  awk -v values="$*" "BEGIN { split(values, v, \" \"); exit !($condition) }" </dev/null || fail "$what ($*)"
}
