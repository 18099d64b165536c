#!/usr/bin/env bash
# The link watchdog between two real stations on loopback: a client with
# --safe-stop, a server with --link-timeout. A normal session gives the
# server's base no order beyond the operator's; a client frozen or killed
# while Left is held leaves the server's base stopped.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"
timeout_ms=500
# One frame, and the time a loaded machine takes to see the byte.
slack_ms=250
# A timer may fire this much early (Qt's coarse timers: 5 % of 500 ms).
early_ms=30

# The server's journal times each byte as its port takes it: the stops are
# timed by it, so that how late this script saw a byte counts for nothing.
SERVER_JOURNAL=$E2E_DIR/server.jsonl
start_paired_stations "--link-timeout $timeout_ms --safe-stop --journal $SERVER_JOURNAL" "--safe-stop"
expect_port "$server_PORT_FILE" "0 1 2 9"

here=$(dirname "$0")
repeat_ms=200

# Hold, release, chat: only the operator's orders, the held one repeated.
held_since=$EPOCHREALTIME
keys client keydown Left sleep 1.2 keyup Left
click client Msg
# h, j, k and l among them: typed into the chat line, they do not steer.
keys client type --delay 120 "hello jk"
keys client keydown Return sleep 0.1 keyup Return
# Back to the view, where the keys steer again.
click client DXDraw
sleep 1
codes=$(port_bytes "$server_PORT_FILE")
shape=$(tr ' ' '\n' <<<"$codes" | uniq | tr '\n' ' ')
[ "$shape" = "0 1 2 9 7 9 " ] || fail "normal session: the server's port ran '$shape' ($codes)"
sevens=$(tr ' ' '\n' <<<"$codes" | grep -c '^7$' || true)
# A repeat every 200 ms for as long as the server had Left, by its journal
# (a loaded X server may hand the station the key late; the last repeat may
# still be on its way at the release).
read -r _ _ moved_ms <<<"$(python3 "$here/stop_times.py" "$SERVER_JOURNAL" "$held_since")"
[ -n "${moved_ms:-}" ] || fail "normal session: no stop after Left in the server's journal"
[ "$sevens" -ge $((moved_ms / repeat_ms)) ] \
  || fail "normal session: $sevens sevens in the $moved_ms ms the server had Left, expected the order and a repeat every $repeat_ms ms"
echo "watchdog: normal session, server's port: $codes ($moved_ms ms of Left)"

# stop_after ACTION...: holds Left on the client until the server has it,
# runs ACTION (kill, a builtin: the signal goes within microseconds), and sets
# after_action and after_move to the milliseconds from ACTION, and from the
# last move the server's port took, to its first 9 after ACTION.
stop_after() {
  hold_key "$steering" Left
  local since times
  wait_for_code "$server_PORT_FILE" 7
  since=$EPOCHREALTIME
  "$@"
  # Repeats may still land before ACTION takes effect: the first 9 counts.
  within 50 ends_with_code "$server_PORT_FILE" 9 || true
  release_key "$steering" Left
  # The journal's line may follow the byte by a moment.
  within 20 test -n "$(python3 "$here/stop_times.py" "$SERVER_JOURNAL" "$since")" || true
  times=$(python3 "$here/stop_times.py" "$SERVER_JOURNAL" "$since")
  [ -n "$times" ] || fail "no stop after '$*' ($(port_bytes "$server_PORT_FILE"))"
  read -r after_action after_move _ <<<"$times"
}

# expect_link_timeout WHAT: the server stopped the base one link timeout
# after the last move it heard, neither earlier nor much later.
expect_link_timeout() {
  [ "$after_move" -le $((timeout_ms + slack_ms)) ] || fail "$1: stop $after_move ms after the last move heard"
  [ "$after_move" -ge $((timeout_ms - early_ms)) ] || fail "$1: stop only $after_move ms after the last move heard"
}

steering=client
# Frozen: the link stays up, the orders stop.
stop_after kill -STOP "$client_PID"
expect_link_timeout "frozen client"
echo "watchdog: client frozen (SIGSTOP) with Left held: 9 on the server's port $after_move ms after the last move, $after_action ms after the freeze"
kill -CONT "$client_PID"
sleep 1

# Killed, with nothing of the client left to say goodbye.
client_and_children() { echo "$client_PID" $(pgrep -P "$client_PID" || true); }
stop_after kill -KILL $(client_and_children)
expect_link_timeout "killed client"
echo "watchdog: client and its stop guard killed (SIGKILL) with Left held: 9 on the server's port $after_move ms after the last move, $after_action ms after the kill"

# Killed alone: its stop guard relays the stop at once.
start_station guarded --listen-port "$(free_port)" --server-port "$SERVER_LISTEN_PORT" --safe-stop
click guarded Connexion Reseau Client Clavier
steering=guarded
stop_after kill -KILL "$guarded_PID"
relayed=$after_action
[ "$relayed" -le "$timeout_ms" ] || fail "killed client with its guard: stop after $relayed ms"
# The guard says so after the reply, which leaves before the server hands the stop to its port.
within 50 grep -q "stop relayed to the server" "$E2E_DIR/guarded.log" || fail "the stop guard did not relay"
echo "watchdog: client killed (SIGKILL) with Left held, its stop guard alive: 9 on the server's port after $relayed ms"
# The server frozen: its guard watches it stand still and stops the base.
start_station steady --listen-port "$(free_port)" --server-port "$SERVER_LISTEN_PORT" --safe-stop
click steady Connexion Reseau Client Clavier
steering=steady
stop_after kill -STOP "$server_PID"
frozen_server=$after_action
[ "$frozen_server" -le $((timeout_ms + slack_ms)) ] || fail "frozen server: stop after $frozen_server ms"
grep -q "stop guard: the station stood still" "$E2E_DIR/server.log" || fail "the server's guard did not say it stopped"
before=$(port_bytes "$server_PORT_FILE")
kill -CONT "$server_PID"
sleep 2
after=$(port_bytes "$server_PORT_FILE")
woken=${after#"$before"}
[[ "$woken" != *[5678]* ]] || fail "after the freeze, the server's port got '$woken'"
echo "watchdog: server frozen (SIGSTOP) with Left held on its client: its guard's 9 after $frozen_server ms; nothing moved the base when it woke ('${woken# }')"
echo "watchdog: server's port: $(port_bytes "$server_PORT_FILE")"
echo "watchdog: 1 passed, 0 failed"
