#!/usr/bin/env bash
# A base on a USB serial line, a pseudo-terminal standing in for it behind a
# stable name: the orders as single bytes on a raw line at the rate asked, a
# device the user may not open and one that is not there told plainly, the
# cable pulled out (PORT PERDU, the device let go by the station and its
# guard) and put back (the panel's state and stop, no move), the guard's
# stop after a kill on the device that came back, and the heartbeat.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

LINK=$E2E_DIR/usb-board-if00
BOARD=$E2E_DIR/board
python3 "$(dirname "$0")/pty_board.py" "$LINK" "$BOARD" 2>"$E2E_DIR/board.log" &
board_pid=$!
E2E_PIDS+=("$board_pid")
within 50 test -s "$BOARD.1.slave" || fail "the board's pseudo-terminal never came"
slave=$(cat "$BOARD.1.slave")

title() { DISPLAY=$one_DISPLAY xdotool getwindowname "$one_WINDOW"; }
title_holds() { [[ "$(title)" == *"$1"* ]]; }
expect_title() { within 20 title_holds "$1" || fail "title '$(title)', expected it to hold '$1'"; }
# shape FILE: the codes of FILE with each run of one code told once.
shape() { port_bytes "$1" | tr ' ' '\n' | uniq | tr '\n' ' ' | sed 's/ $//'; }
shape_is() { [ "$(shape "$1")" = "$2" ]; }
expect_shape() { within 50 shape_is "$1" "$2" || fail "$1 ran '$(shape "$1")', expected '$2'"; }
lines_of() { grep -c "$1" "$E2E_DIR/one.log" || true; }

# A device of the dialout group, to a user outside it: status 2, and the fix.
# Giving the device away and dropping to nobody needs root.
if [ "$(id -u)" = 0 ]; then
  chgrp dialout "$slave" && chmod 0660 "$slave"
  status=0
  said=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$BASESTATION" --port "serial:$LINK" 2>&1) || status=$?
  [ "$status" = 2 ] || fail "nobody: status $status ($said)"
  [ "$said" = "basestation: cannot open $LINK: Permission denied; it belongs to group dialout: run sudo usermod -aG dialout nobody, then log in again" ] \
    || fail "nobody: said '$said'"
fi
# A device that is not there: the serial lines present are named.
status=0
said=$("$BASESTATION" --port serial:/dev/no-such-board 2>&1) || status=$?
[ "$status" = 2 ] && [[ "$said" == "basestation: cannot open /dev/no-such-board: No such file or directory; "*"serial lines"* ]] \
  || fail "missing device: status $status, said '$said'"
"$BASESTATION" --list-ports >"$E2E_DIR/ports" || fail "--list-ports ended with status $?"

start_on_display one "$BOARD.1" --port "serial:$LINK,115200" --safe-stop --journal "$E2E_DIR/one.jsonl" \
  --listen-port "$(free_port)"
expect_title "port serial:$LINK,115200"
[ "$(cat "$BOARD.1.settings")" = "115200 raw 8N1 none" ] || fail "the line is '$(cat "$BOARD.1.settings")'"
click one Connexion Autonome Ordinateur Clavier
expect_shape "$BOARD.1" "0 1 3 2 9"
keys one keydown Left sleep 1 keyup Left
expect_shape "$BOARD.1" "0 1 3 2 9 7 9"

# holds_device DEVICE PID...: one of the processes has DEVICE open.
holds_device() {
  local device=$1 pid; shift
  for pid in "$@"; do
    for fd in /proc/"$pid"/fd/*; do
      [[ "$(readlink "$fd" 2>/dev/null)" =~ ^"$device"( \(deleted\))?$ ]] && return 0
    done
  done
  return 1
}
guard_pid=$(pgrep -P "$one_PID" basestation-sto || true)
[ -n "$guard_pid" ] || fail "no stop guard beside the station"
holds_device "$slave" "$guard_pid" || fail "the guard holds no copy of $slave"

# The cable pulled while Left is held: said once, and the device let go by
# the station and its guard, so that a USB device may come back under its name.
hold_key one Left
within 50 ends_with_code "$BOARD.1" 7 || fail "Left held wrote '$(port_bytes "$BOARD.1" | tail -c 20)'"
kill -USR1 "$board_pid"
expect_title "PORT PERDU ($LINK: "
within 30 eval '! holds_device "$slave" "$one_PID" "$guard_pid"' || fail "$slave is still held open after the loss"
release_key one Left
sleep 1 # the station goes on with the device away: no second line
[ "$(lines_of "port serial:$LINK,115200 lost")" = 1 ] || fail "the loss was said $(lines_of lost) times"
kill -USR2 "$board_pid"
within 50 test -s "$BOARD.2" || fail "nothing reached the device that came back"
has_codes() { [ "$(port_bytes "$1" | wc -w)" -ge "$2" ]; }
within 30 has_codes "$BOARD.2" 3 || fail "the device back got only '$(port_bytes "$BOARD.2")'"
[[ "$(port_bytes "$BOARD.2")" == "1 2 9"* ]] || fail "the device back got '$(port_bytes "$BOARD.2")'"
[[ " $(port_bytes "$BOARD.2") " != *" 7 "* ]] || fail "the device back got the move: '$(port_bytes "$BOARD.2")'"
expect_title "Stop !"
[[ "$(title)" != *"PORT PERDU"* ]] || fail "the title still says the port is lost: '$(title)'"
[ "$(lines_of "port serial:$LINK,115200 back")" = 1 ] || fail "the return was said $(lines_of back) times"

# Killed while Left is held: the guard writes the stop on the device that came back.
hold_key one Left
within 50 ends_with_code "$BOARD.2" 7 || fail "Left held wrote '$(port_bytes "$BOARD.2" | tail -c 20)' after the return"
kill -KILL "$one_PID"
wait "$one_PID" 2>/dev/null || true
within 30 ends_with_code "$BOARD.2" 9 || fail "after the kill the device got '$(port_bytes "$BOARD.2" | tail -c 20)'"
release_key one Left
grep -q "stop guard: the station ended with a moving order latched: stop written to the port" "$E2E_DIR/one.log" \
  || fail "the guard did not say its stop"
# A heartbeat: the latched order again every 50 ms while the station runs,
# none while it stands still.
python3 "$(dirname "$0")/pty_board.py" "$E2E_DIR/beating" "$E2E_DIR/beat" 2>"$E2E_DIR/beat-board.log" &
E2E_PIDS+=("$!")
within 50 test -s "$E2E_DIR/beat.1.slave" || fail "the second board's pseudo-terminal never came"
start_on_display two "$E2E_DIR/beat.1" --port "serial:$E2E_DIR/beating,repeat=50" --listen-port "$(free_port)"
within 50 has_codes "$E2E_DIR/beat.1" 10 || fail "the heartbeat wrote '$(port_bytes "$E2E_DIR/beat.1")'"
[ "$(shape "$E2E_DIR/beat.1")" = 0 ] || fail "the heartbeat wrote '$(port_bytes "$E2E_DIR/beat.1")' for the start's 0"
kill -STOP "$two_PID"
sleep 0.2 # what was on its way
before=$(stat -c %s "$E2E_DIR/beat.1")
sleep 0.5
[ "$(stat -c %s "$E2E_DIR/beat.1")" = "$before" ] || fail "a station that stands still went on beating"
kill -CONT "$two_PID"
within 50 has_codes "$E2E_DIR/beat.1" $((before + 5)) || fail "the heartbeat did not come back with the station"

links=$(grep -o '"kind":"port_link".*"state":"[a-z]*"' "$E2E_DIR/one.jsonl" | sed 's/.*"state":"//; s/"$//' | tr '\n' ' ' || true)
[ "$links" = "lost back " ] || fail "the journal's port_link lines: '$links'"

echo "serial: 5 passed, 0 failed"
