#!/usr/bin/env bash
# Keyboard steering with a mode button holding the focus: the steering keys
# steer the base and never move the check to another mode.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

start_station one --listen-port "$(free_port)"
# The click on "Commande par ordinateur" leaves the focus on that radio button.
click one Connexion Clavier Ordinateur
codes_written() { [ "$(port_bytes "$one_PORT_FILE" | wc -w)" -ge "$1" ]; }
within 200 codes_written 4 || fail "the clicks wrote '$(port_bytes "$one_PORT_FILE")'"
before=$(stat -c %s "$one_PORT_FILE")
keys one keydown Up sleep 0.5 keyup Up sleep 0.3 \
  keydown Tab sleep 0.1 keyup Tab sleep 0.3 \
  keydown Down sleep 0.5 keyup Down sleep 0.3
codes=$(port_bytes "$one_PORT_FILE" | cut -d' ' -f$((before + 1))-)
shape=$(tr ' ' '\n' <<<"$codes" | uniq | tr '\n' ' ')
# Up steers up, Down steers down, stops in between: no mode code (2 or 3).
[ "$shape" = "9 5 9 6 9 " ] || [ "$shape" = "5 9 6 9 " ] || fail "codes ran '$shape'"
echo "focus: 1 passed, 0 failed"
