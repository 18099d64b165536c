#!/usr/bin/env bash
# The emergency stop on this computer's base, as an operator meets it: Left
# held with keyboard steering on, Escape pressed while it is still held;
# nothing but stops follows for two seconds, nor after Ctrl+R while Left is
# still held; Left released and pressed again drives again.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

start_station one --listen-port "$(free_port)"
click one Connexion Clavier
codes_written() { [ "$(port_bytes "$one_PORT_FILE" | wc -w)" -ge "$1" ]; }
within 200 codes_written 4 || fail "the clicks wrote '$(port_bytes "$one_PORT_FILE")'"
title() { DISPLAY=$one_DISPLAY xdotool getwindowname "$one_WINDOW"; }
title_says() { title | grep -qF "$1"; }
latch_lifted() { ! title_says "ARRÊT D'URGENCE"; }
mark() { stat -c %s "$one_PORT_FILE"; }
codes_since() { tail -c +$(($1 + 1)) "$one_PORT_FILE" | od -An -v -tu1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
moves_since() { codes_since "$1" | tr ' ' '\n' | grep -cE '^[3-8]$' || true; }

hold_key one Left
wait_for_code "$one_PORT_FILE" 7
keys one key Escape
wait_for_code "$one_PORT_FILE" 9
within 50 title_says "ARRÊT D'URGENCE (Ctrl+R pour reprendre)" || fail "the title says '$(title)'"
latched=$(mark)
sleep 2
[ "$(moves_since "$latched")" = 0 ] || fail "Left held after Escape wrote '$(codes_since "$latched")'"
keys one key ctrl+r
within 50 latch_lifted || fail "Ctrl+R left the title at '$(title)'"
sleep 1
[ "$(moves_since "$latched")" = 0 ] || fail "Left held through Ctrl+R wrote '$(codes_since "$latched")'"
release_key one Left
again=$(mark)
keys one keydown Left sleep 0.3 keyup Left
[ "$(moves_since "$again")" -gt 0 ] || fail "Left pressed again wrote '$(codes_since "$again")'"
echo "emergency_stop: Escape latched against a held Left for 3 s, Ctrl+R restarted nothing, a fresh press drove"
echo "emergency_stop: 1 passed, 0 failed"
