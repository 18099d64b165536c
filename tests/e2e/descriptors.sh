#!/usr/bin/env bash
# A station with a low descriptor limit while idle peers hold more
# connections to its message server than it serves at once: the window, its
# panel and its own relay keep working, a stop sent meanwhile reaches the
# base, and once the peers let go a message is served at once.
# Usage: descriptors.sh BASESTATION BASESTATION-MSG
BASESTATION=$1
msg=$2
source "$(dirname "$0")/stations.sh"
station_program=$BASESTATION
limit=128
idle_peers=150

BASESTATION=$E2E_DIR/limited
printf '#!/bin/sh\nexec prlimit --nofile=%s:%s "%s" "$@"\n' "$limit" "$limit" "$station_program" >"$BASESTATION"
chmod +x "$BASESTATION"

listen_port=$(free_port)
relay_port=$(free_port)
"$msg" listen --port "$relay_port" >"$E2E_DIR/relayed.txt" 2>"$E2E_DIR/listen.log" &
E2E_PIDS+=($!)
start_station station --listen-port "$listen_port" --server-port "$relay_port"
pid=${E2E_PIDS[-1]}

alive() { kill -0 "$pid" 2>/dev/null || fail "the station died"; }
held=()
for _ in $(seq "$idle_peers"); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$listen_port" || fail "an idle peer could not connect"
  held+=("$fd")
done
sleep 1
alive
descriptors=$(ls "/proc/$pid/fd" | wc -l)
threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
echo "with $idle_peers idle peers under a limit of $limit: $descriptors descriptors, $threads threads"
[ "$descriptors" -lt "$limit" ] || fail "$descriptors descriptors open"

# The panel, and the station's own relay to another server.
click station Connexion Reseau Client Haut
within 50 grep -q 'COM::5' "$E2E_DIR/relayed.txt" || fail "the relay did not get through: $(cat "$E2E_DIR/relayed.txt")"
alive

# A stop from a legitimate client gets through while the peers hold on.
click station Serveur
timeout 10 "$msg" send --port "$listen_port" COM::9 >/dev/null || fail "the stop was not served"
expect_port "$station_PORT_FILE" "0 1 2 9"
alive

# Released, a message is served at once.
for fd in "${held[@]}"; do exec {fd}>&-; done
start=$(date +%s%N)
timeout 10 "$msg" send --port "$listen_port" COM::6 >/dev/null || fail "the message after the release was not served"
echo "served $(( ($(date +%s%N) - start) / 1000000 )) ms after the release"
expect_port "$station_PORT_FILE" "0 1 2 9 6"
alive
echo "PASS"
