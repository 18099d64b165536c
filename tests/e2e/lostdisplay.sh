#!/usr/bin/env bash
# The X server goes away while Left is held: with --safe-stop the station
# leaves its base stopped, and a client leaves its server's base stopped.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

# lose_display_steering NAME OPTIONS: station NAME steering with Left held
# when its X server dies; sets LAST_CODE to the port's last code.
lose_display_steering() {
  local name=$1 status=0 pid_var="${1}_PID" xvfb_var="${1}_XVFB" file_var="${1}_PORT_FILE"
  # shellcheck disable=SC2086
  start_station "$name" --listen-port "$(free_port)" ${2:-}
  click "$name" Connexion Clavier
  hold_key "$name" Left
  wait_for_code "${!file_var}" 7
  kill -KILL "${!xvfb_var}"
  wait "${!pid_var}" 2>/dev/null || status=$?
  release_key "$name" Left
  # The guard writes once the station has ended; without a guard, the same
  # wait gives a wrong write the time to show.
  within 20 ends_with_code "${!file_var}" 9 || true
  echo "lostdisplay: ${2:-default}: X server killed with Left held, station exit $status," \
    "port ends '$(port_bytes "${!file_var}" | tr ' ' '\n' | tail -3 | tr '\n' ' ')'"
  LAST_CODE=$(last_code "${!file_var}")
}

lose_display_steering guarded --safe-stop
[ "$LAST_CODE" = 9 ] || fail "with --safe-stop the base was left moving"
lose_display_steering plain ""

# A client with --safe-stop relays the stop; its server has no timeout of its own.
# The station may still tick once after its display is gone: it then reads no
# key held and relays the stop itself; otherwise its guard does, once the
# station has ended. The client's journal names which.
start_paired_stations "" "--safe-stop --journal $E2E_DIR/client.journal"
hold_key client Left
wait_for_code "$server_PORT_FILE" 7
kill -KILL "$client_XVFB"
start=$(date +%s%N)
wait_for_code "$server_PORT_FILE" 9
elapsed=$((($(date +%s%N) - start) / 1000000))
release_key client Left
# The server hands the stop to its port only after its reply has left, so
# the client may still be on its way to saying so: sets RELAYED_BY to the
# cause of its last relay, once that is a stop acknowledged.
stop_journalled() {
  local last
  last=$(grep '"kind":"relay"' "$E2E_DIR/client.journal" | tail -1)
  [[ $last == *'"code":9,'*'"result":"acknowledged"'* ]] || return
  RELAYED_BY=$(sed 's/.*"cause":"\([^"]*\)".*/\1/' <<<"$last")
}
within 50 stop_journalled || fail "the client's journal shows no stop relayed: $(tail -2 "$E2E_DIR/client.journal")"
case $RELAYED_BY in
  tick) ;;
  stop-guard)
    within 50 grep -q "stop relayed to the server" "$E2E_DIR/client.log" || fail "the client's guard did not say it relayed" ;;
  *) fail "the stop was relayed for a cause of $RELAYED_BY" ;;
esac
echo "lostdisplay: client's X server killed with Left held: 9 on the server's port after $elapsed ms (relayed by: $RELAYED_BY)"

# lose_display_relaying NAME MODE: station NAME, a client of an
# unanswering_peer.py in MODE, relaying Left when its X server dies, once
# the peer has taken the move.
lose_display_relaying() {
  local name=$1 peer_port xvfb_var="${1}_XVFB"
  peer_port=$(free_port)
  python3 "$(dirname "$0")/unanswering_peer.py" "$peer_port" "$2" >"$E2E_DIR/$name.peer.log" 2>&1 &
  E2E_PIDS+=($!)
  start_station "$name" --listen-port "$(free_port)" --server-port "$peer_port" --safe-stop
  click "$name" Connexion Reseau Client Clavier
  hold_key "$name" Left
  within 50 grep -qx 'COM::7' "$E2E_DIR/$name.peer.log" || fail "$name: no move relayed: $(cat "$E2E_DIR/$name.peer.log")"
  kill -KILL "${!xvfb_var}"
  release_key "$name" Left
}

# A server that takes the client's stop and ends without acknowledging it
# may never have handed it over: the guard must not say it relayed.
lose_display_relaying lone stop
within 50 grep -q "stop guard: stop not relayed: the server closed without its reply" "$E2E_DIR/lone.log" \
  || fail "the guard did not say the stop went unacknowledged"
grep -qx 'COM::9' "$E2E_DIR/lone.peer.log" || fail "the guard sent no stop"
! grep -q "stop relayed to the server" "$E2E_DIR/lone.log" || fail "an unacknowledged stop was said relayed"

# A server that has taken the move may act on it before its reply reaches
# the client: a client that ends waiting for that reply is stopped too.
lose_display_relaying waiting move
within 50 grep -q "stop guard: the station ended with a moving order relayed: stop relayed to the server" \
  "$E2E_DIR/waiting.log" || fail "the guard did not relay a stop for the move that awaited its reply"
[ "$(tail -1 "$E2E_DIR/waiting.peer.log")" = COM::9 ] || fail "the peer's last order: $(tail -1 "$E2E_DIR/waiting.peer.log")"
echo "lostdisplay: 1 passed, 0 failed"
