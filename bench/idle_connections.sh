#!/usr/bin/env bash
# What idle peers cost a station: its resident memory, threads and frame
# ticks per second (keyboard steering on, so that each tick writes a stop to
# the trace port) before, while and after COUNT idle connections are held to
# its message server. A real window on its own Xvfb.
# Usage: bench/idle_connections.sh [COUNT [SECONDS]]   (after ./dev test or ./dev bench)
# PACE=S waits S seconds between two connections, for a server whose listen
# queue overflows otherwise.
BASESTATION=${BASESTATION:-$(dirname "$0")/../build/bin/basestation}
source "$(dirname "$0")/../tests/e2e/stations.sh"
count=${1:-3000}
seconds=${2:-10}

port=$(free_port)
start_station station --listen-port "$port"
pid=${E2E_PIDS[-1]}
click station Connexion Clavier
sleep 1

measure() {
  local before after
  before=$(stat -c %s "$station_PORT_FILE")
  sleep "$seconds"
  after=$(stat -c %s "$station_PORT_FILE")
  printf '%-30s %6.1f ticks/s, RSS %6.1f MB, %5d threads, %5d descriptors\n' "$1" \
    "$(awk -v n=$((after - before)) -v s="$seconds" 'BEGIN { print n / s }')" \
    "$(awk '/^VmRSS:/ { print $2 / 1024 }' "/proc/$pid/status")" \
    "$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")" "$(ls "/proc/$pid/fd" | wc -l)"
}

measure "no idle connection"
held=()
for _ in $(seq "$count"); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$port" || fail "connection $((${#held[@]} + 1)) failed"
  held+=("$fd")
  [ -z "${PACE:-}" ] || sleep "$PACE"
done
sleep 2
measure "$count idle connections"
for fd in "${held[@]}"; do exec {fd}>&-; done
sleep 2
measure "released"
