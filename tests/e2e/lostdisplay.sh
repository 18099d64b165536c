#!/usr/bin/env bash
# The X server goes away while Left is held: with --safe-stop the station
# leaves its base stopped, and a client leaves its server's base stopped.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

# lose_display_steering OPTIONS: one station steering with Left held when
# its X server dies; sets LAST_CODE to the port's last code.
lose_display_steering() {
  # shellcheck disable=SC2086
  start_station one --listen-port "$(free_port)" ${1:-}
  click one Connexion Clavier
  hold_key one Left
  wait_for_code "$one_PORT_FILE" 7
  kill -KILL "$one_XVFB"
  local status=0
  wait "$one_PID" 2>/dev/null || status=$?
  release_key one Left
  echo "lostdisplay: ${1:-default}: X server killed with Left held, station exit $status," \
    "port ends '$(port_bytes "$one_PORT_FILE" | tr ' ' '\n' | tail -3 | tr '\n' ' ')'"
  LAST_CODE=$(last_code "$one_PORT_FILE")
}

lose_display_steering --safe-stop
[ "$LAST_CODE" = 9 ] || fail "with --safe-stop the base was left moving"
lose_display_steering ""

# A client with --safe-stop relays the stop; its server has no timeout of its own.
start_paired_stations "" "--safe-stop"
hold_key client Left
wait_for_code "$server_PORT_FILE" 7
kill -KILL "$client_XVFB"
start=$(date +%s%N)
wait_for_code "$server_PORT_FILE" 9
echo "lostdisplay: client's X server killed with Left held: 9 on the server's port after" \
  "$((($(date +%s%N) - start) / 1000000)) ms (relayed by the client's stop guard)"
release_key client Left
grep -q "stop relayed to the server" "$E2E_DIR/client.log" || fail "the client's guard did not say it relayed"
echo "lostdisplay: 1 passed, 0 failed"
