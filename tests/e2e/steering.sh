#!/usr/bin/env bash
# Keyboard steering from this computer: held Left writes 7 at every frame,
# releasing it writes 9 at every frame.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

start_station one --listen-port "$(free_port)"
click one Connexion Clavier
# Keyboard steering is on once the ticks write stops.
codes_written() { [ "$(port_bytes "$one_PORT_FILE" | wc -w)" -ge "$1" ]; }
within 200 codes_written 4 || fail "the clicks wrote '$(port_bytes "$one_PORT_FILE")'"
before=$(stat -c %s "$one_PORT_FILE")
keys one keydown Left sleep 1 keyup Left sleep 1
codes=$(port_bytes "$one_PORT_FILE" | cut -d' ' -f$((before + 1))-)
sevens=$(tr ' ' '\n' <<<"$codes" | grep -c '^7$' || true)
# About one per frame; the rate itself is measured by bench_view_pacing.
[ "$sevens" -ge 10 ] || fail "only $sevens sevens in '$codes'"
# The 7s form one run, followed by 9s (and preceded by them unless the key
# went down before the first tick after the count began).
shape=$(tr ' ' '\n' <<<"$codes" | uniq | tr '\n' ' ')
[ "$shape" = "9 7 9 " ] || [ "$shape" = "7 9 " ] || fail "codes ran '$shape'"
echo "steering: held Left for 1 s wrote $sevens sevens"
echo "steering: 1 passed, 0 failed"
