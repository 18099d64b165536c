#!/usr/bin/env bash
# Clicking through the panel leaves exactly the panel's codes on the port.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

start_station one --listen-port "$(free_port)"
click one Connexion Autonome Ordinateur Haut Bas Gauche Droite Stop Reseau Haut Ordinateur Deconnexion Quitter
sleep 0.3
got=$(port_bytes "$one_PORT_FILE")
[ "$got" = "0 1 3 2 5 6 7 8 9 2 2 4" ] || fail "port got '$got'"
# "Quitter" is disabled while connected: the click after the disconnect ends the program.
sleep 0.5
pgrep -f "trace:$one_PORT_FILE" >/dev/null && fail "still running after Quitter"
echo "panel: 1 passed, 0 failed"
