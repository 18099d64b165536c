#!/usr/bin/env bash
# Clicking through the panel leaves exactly the panel's codes on the port.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

start_station one --listen-port "$(free_port)"
click one Connexion Autonome Ordinateur Haut Bas Gauche Droite Stop Reseau Haut Ordinateur Deconnexion Quitter
expect_port "$one_PORT_FILE" "0 1 3 2 5 6 7 8 9 2 2 4"
# "Quitter" is disabled while connected: the click after the disconnect ends the program.
expect_exit one
echo "panel: 1 passed, 0 failed"
