#!/usr/bin/env bash
# Two stations on loopback: Left held on the client reaches the server's
# port as exactly one 7, and its release as exactly one 9.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

start_paired_stations
# The client's first tick with keyboard steering relays a stop.
expect_port "$server_PORT_FILE" "0 1 2 9"
keys client keydown Left sleep 1 keyup Left
expect_port "$server_PORT_FILE" "0 1 2 9 7 9"
echo "relay: 1 passed, 0 failed"
