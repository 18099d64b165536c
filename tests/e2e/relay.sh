#!/usr/bin/env bash
# Two stations on loopback: Left held on the client reaches the server's
# port as exactly one 7, and its release as exactly one 9.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

server_port=$(free_port)
start_station server --listen-port "$server_port"
start_station client --listen-port "$(free_port)" --server-port "$server_port"
click server Connexion Reseau Serveur
click client Connexion Reseau Client Clavier
sleep 0.5
# The client's first tick with keyboard steering relays a stop.
[ "$(port_bytes "$server_PORT_FILE")" = "0 1 2 9" ] || fail "server port before: '$(port_bytes "$server_PORT_FILE")'"
keys client keydown Left sleep 1 keyup Left sleep 0.5
sleep 0.5
got=$(port_bytes "$server_PORT_FILE")
[ "$got" = "0 1 2 9 7 9" ] || fail "server port got '$got'"
echo "relay: 1 passed, 0 failed"
