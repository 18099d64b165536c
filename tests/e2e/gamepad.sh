#!/usr/bin/env bash
# A mappings file that cannot be used, then a pad plugged into a running
# station through the test seam that plays a virtual pad inside it
# (BASESTATION_TEST_PAD_FIFO): it is said in the
# title, drives only while its enable button is held, stops on the
# button's release, its stop button reaches the operator's stop, and once
# unplugged while pushed and plugged back, it drives nothing until centred
# and enabled anew.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

# A mappings file that cannot be used ends the start, saying why.
printf '# pads\nnot a mapping\n' >"$E2E_DIR/bad-db.txt"
for file in "$E2E_DIR/bad-db.txt" "$E2E_DIR/missing-db.txt"; do
  status=0
  QT_QPA_PLATFORM=offscreen "$BASESTATION" --port none --listen-port "$(free_port)" --gamepad-mappings "$file" \
    2>"$E2E_DIR/mappings.err" || status=$?
  if [ "$status" != 2 ] \
    || ! grep -qE "line 2 of $file|cannot read the gamepad mappings in $file" "$E2E_DIR/mappings.err"; then
    fail "--gamepad-mappings $file: status $status, said '$(cat "$E2E_DIR/mappings.err")'"
  fi
done

fifo=$E2E_DIR/pad.fifo
mkfifo "$fifo"
# Opened both ways, so that the station's reads never see it ended.
exec 3<>"$fifo"
export BASESTATION_TEST_PAD_FIFO=$fifo
# pad LINE...: plays each line on the virtual pad, a person's pause after each.
pad() {
  local line
  for line in "$@"; do
    echo "$line" >&3
    sleep "$(hold_time)"
  done
}

started=$(date +%s.%N)
start_station one --listen-port "$(free_port)" --joystick-hotplug --enable-button leftshoulder \
  --stop-button b --journal "$E2E_DIR/one.jsonl"
click one Connexion Clavier
wait_for_code "$one_PORT_FILE" 9

title() { DISPLAY=$one_DISPLAY xdotool getwindowname "$one_WINDOW"; }
title_says() { title | grep -qF "$1"; }
expect_title() { within 50 title_says "$1" || fail "the title says '$(title)', not '$1'"; }
title_lacks() { ! title_says "$1"; }
expect_title_lacks() { within 50 title_lacks "$1" || fail "the title still says '$1': '$(title)'"; }
# codes_since OFFSET: the codes written after the first OFFSET bytes.
codes_since() { tail -c +$(($1 + 1)) "$one_PORT_FILE" | od -An -v -tu1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
mark() { stat -c %s "$one_PORT_FILE"; }
sevens_since() { codes_since "$1" | tr ' ' '\n' | grep -c '^7$' || true; }
emergency_stops() {
  python3 -c '
import json, sys
print(sum(1 for l in open(sys.argv[1]) if (e := json.loads(l))["kind"] == "port"
          and e["cause"] == "emergency-stop" and e["code"] == 9))' "$E2E_DIR/one.jsonl"
}

# Plugged in 2 s after the start.
sleep "$(python3 -c "print(max(0, 2 - ($(date +%s.%N) - $started)))")"
pad "attach Manette e2e"
expect_title "manette : Manette e2e"

# Pushed left without the enable button: nothing moves.
at=$(mark)
pad "axis leftx -32768"
sleep 0.5
[ "$(sevens_since "$at")" = 0 ] || fail "the stick alone wrote '$(codes_since "$at")'"

# The enable button held: left; released with the stick still left: stop.
pad "button leftshoulder 1"
wait_for_code "$one_PORT_FILE" 7
sleep 0.5
pad "button leftshoulder 0"
wait_for_code "$one_PORT_FILE" 9
at=$(mark)
sleep 0.5
[ "$(sevens_since "$at")" = 0 ] || fail "after the enable button's release: '$(codes_since "$at")'"

# The stop button, pressed and released as a finger does: the operator's stop.
before=$(emergency_stops)
pad "button leftshoulder 1"
wait_for_code "$one_PORT_FILE" 7
pad "button b 1" "button b 0"
stopped() { [ "$(emergency_stops)" -eq $((before + 1)) ]; }
within 50 stopped || fail "the stop button gave $(($(emergency_stops) - before)) emergency stops"
# It latches as Escape does: the stick still pushed and enabled moves
# nothing, nor after Ctrl+R, until the stick has come back.
at=$(mark)
sleep 0.5
[ "$(sevens_since "$at")" = 0 ] || fail "the stop button's latch let through '$(codes_since "$at")'"
keys one key ctrl+r
expect_title_lacks "ARRÊT D'URGENCE"
sleep 0.5
[ "$(sevens_since "$at")" = 0 ] || fail "Ctrl+R restarted the held stick: '$(codes_since "$at")'"

# Unplugged while pushed: stop at once, said in the title.
pad detach
wait_for_code "$one_PORT_FILE" 9
expect_title "manette débranchée"

# Back, the stick still pushed and the enable button still held: nothing
# until centred and the button pressed anew. One write, so that the station
# never sees the pad at rest before it is pushed.
printf 'attach Manette e2e\naxis leftx -32768\nbutton leftshoulder 1\n' >&3
expect_title "manette : Manette e2e"
at=$(mark)
sleep 0.5
pad "axis leftx 0" "axis leftx -32768"
sleep 0.3
[ "$(sevens_since "$at")" = 0 ] || fail "the pad back, not yet enabled anew, wrote '$(codes_since "$at")'"
pad "button leftshoulder 0" "button leftshoulder 1"
wait_for_code "$one_PORT_FILE" 7
pad "button leftshoulder 0"
wait_for_code "$one_PORT_FILE" 9
echo "gamepad: 1 passed, 0 failed"
