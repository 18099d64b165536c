#!/usr/bin/env bash
# The real station on the base's firmware, the firmware's ELF on a simulated
# board (simboard) whose UART is the station's serial line: arrow clicks and
# a held key give their pins; a click's single byte stays latched; with
# --safe-stop, the station killed leaves the guard's 9 to stop the motors;
# with repeat=100, the heartbeat keeps them turning, and the station killed
# with its guard leaves the firmware's timeout to stop them.
# Usage: station.sh BASESTATION SIMBOARD FIRMWARE
BASESTATION=$1
SIMBOARD=$2
FIRMWARE=$3
source "$(dirname "$0")/../e2e/stations.sh"

# The clock the board stamps with, CLOCK_MONOTONIC, in nanoseconds.
mono_ns() { python3 -c 'import time; print(time.monotonic_ns())'; }
# kill_at PID...: SIGKILL to each in turn; prints the moment just before.
kill_at() { python3 -c 'import os, sys, time; t = time.monotonic_ns(); [os.kill(int(p), 9) for p in sys.argv[1:]]; print(t)' "$@"; }

# start_board NAME: the firmware on a board of its own, stamping into
# $E2E_DIR/NAME.stamps; sets ${NAME}_PTY to its line.
start_board() {
  "$SIMBOARD" "$FIRMWARE" "$E2E_DIR/$1.stamps" >"$E2E_DIR/$1-board.log" 2>&1 &
  E2E_PIDS+=($!)
  within 100 grep -q '^pty ' "$E2E_DIR/$1-board.log" || fail "$1: the board named no pseudo-terminal"
  printf -v "${1}_PTY" '%s' "$(awk '/^pty / { print $2; exit }' "$E2E_DIR/$1-board.log")"
}

# start_board_station NAME PORT-OPTIONS STATION-ARGS...: a station on the
# board's line, once the board was handed the station's start order.
start_board_station() {
  local name=$1 options=$2 pty_var="${1}_PTY"
  shift 2
  start_board "$name"
  start_on_display "$name" "" --port "serial:${!pty_var}$options" --listen-port "$(free_port)" "$@"
  await "$name" byte 0 0
}

# first_stamp NAME KIND VALUE AFTER: the time of the first such stamp after AFTER.
first_stamp() {
  awk -v k="$2" -v v="$3" -v after="$4" '$3 == k && $4 == v && $1 > after { print $1; exit }' "$E2E_DIR/$1.stamps"
}
has_stamp() { [ -n "$(first_stamp "$@")" ]; }
# await NAME KIND VALUE AFTER: sets STAMP to the first such stamp's time once
# the board has written it, or the script fails.
await() {
  within 100 has_stamp "$@" || fail "$1: no '$2 $3' after $4; the board's last stamps: $(tail -20 "$E2E_DIR/$1.stamps")"
  STAMP=$(first_stamp "$@")
}
# pin_changes NAME FROM TO: the patterns the pins took between FROM and TO.
pin_changes() {
  awk -v a="$2" -v b="$3" '$3 == "pins" && $1 > a && $1 <= b { printf "%s%s", sep, $4; sep = " " }' "$E2E_DIR/$1.stamps"
}
# board_ms NAME NS: the board's clock (ms) at the monotonic moment NS, from
# the last stamp before it: the board's clock stands still while the host
# holds the simulation up, so a time on it leaves out the host's stalls.
board_ms() {
  awk -v t="$2" '$1 <= t { offset = $1 - $2 * 1000 } END { printf "%.3f", (t - offset) / 1e6 }' "$E2E_DIR/$1.stamps"
}
# board_stamp_ms NAME KIND VALUE AFTER: the board's clock at the first such stamp after AFTER.
board_stamp_ms() {
  awk -v k="$2" -v v="$3" -v after="$4" '$3 == k && $4 == v && $1 > after { printf "%.3f", $2 / 1000; exit }' \
    "$E2E_DIR/$1.stamps"
}
# held_stops NAME FROM TO PATTERN: checks that the pins held PATTERN between
# FROM and TO but for stops of the firmware's timeout, each after a silence
# on the line of at least two periods of the shortest heartbeat (40 ms, on
# the board's clock): a station whose frames came that late. Prints how
# many; fails at a change that was anything else.
held_stops() {
  local verdict
  verdict=$(awk -v a="$2" -v b="$3" -v held="$4" '
    $1 <= a || $1 >= b { next }
    $3 == "byte" { heard[++n] = $2 / 1000; next }
    $3 != "pins" { next }
    $4 == held { next }
    $4 != "0000" { print "bad: the pins became " $4; exit }
    {
      # The last byte the firmware had taken in: one on the line still (1.1 ms) does not count.
      last = -1
      for (i = n; i > 0; i--) if (heard[i] < $2 / 1000 - 1.1) { last = heard[i]; break }
      silence = $2 / 1000 - last
      if (last < 0 || silence < 40) { printf "bad: a stop after %.1f ms of silence\n", silence; exit }
      stops++
    }
    END { if (!/bad/) print stops + 0 }' "$E2E_DIR/$1.stamps")
  case $verdict in bad:*) fail "$1: $4 not held between the moments $2 and $3: ${verdict#bad: }" ;; esac
  echo "$verdict"
}
# ms FROM TO: the time between two stamps, in milliseconds.
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) / 1e6 }'; }
# check "WHAT" AWK-CONDITION VALUES...: fails unless the condition holds of $1, $2, ...
check() {
  local what=$1 condition=$2
  shift 2
  awk -v values="$*" "BEGIN { split(values, v, \" \"); exit !($condition) }" </dev/null || fail "$what ($*)"
}

# Each arrow's click gives its pattern, "@" stops; one byte each, and the
# order stays on the pins as it would on a parallel port's lines.
start_board_station one ""
click one Connexion
await one byte 1 0
for case in "Haut 1010" "Bas 0101" "Gauche 0110" "Droite 1001" "Stop 0000"; do
  read -r button pattern <<<"$case"
  before=$(mono_ns)
  click one "$button"
  await one pins "$pattern" "$before"
done
before=$(mono_ns)
click one Haut
await one pins 1010 "$before"
moved=$STAMP
sleep 1.5
[ "$(pin_changes one "$moved" "$(mono_ns)")" = "" ] || fail "a single '^' did not stay latched: $(pin_changes one "$moved" "$(mono_ns)")"
echo "station: each arrow and '@' gave its pattern; '^' stayed on the pins 1.5 s without a heartbeat"

# A key held, the keyboard's steering writing at every frame: one pattern
# for as long as the key is down, the stop at its release.
click one Stop Clavier
before=$(mono_ns)
keys one keydown Left sleep 1.0 keyup Left
await one pins 0110 "$before"
left=$STAMP
# The release's stop: the first 9 after the press.
await one byte 9 "$left"
released=$STAMP
await one pins 0000 "$released"
late_frames=$(held_stops one "$left" "$released" 0110)
# The key's first and last frames may come late: a sanitizer build on a
# loaded machine took 880 ms from the first 7 to the release's 9.
check "Left held 1.0 s did not turn the base for about 1 s" 'v[1] > 750 && v[1] < 1300' "$(ms "$left" "$STAMP")"
echo "station: Left held 1.0 s: 0110 for $(ms "$left" "$STAMP") ms, then 0000 at the release's 9;" \
  "$late_frames stops for frames that came late"

# No heartbeat, --safe-stop: the station killed after a click leaves the
# move on the pins but for its guard, whose 9 stops the motors.
start_board_station guarded "" --safe-stop
click guarded Connexion Gauche
await guarded pins 0110 0
killed=$(kill_at "$guarded_PID")
wait "$guarded_PID" 2>/dev/null || true
await guarded byte 9 "$killed"
guard_stop=$STAMP
await guarded pins 0000 "$killed"
check "the motors stopped before the guard's 9 came" 'v[1] >= v[2]' "$STAMP" "$guard_stop"
echo "station: --safe-stop, the station killed: the guard's 9 came $(ms "$killed" "$guard_stop") ms after the kill, the motors stopped $(ms "$killed" "$STAMP") ms after it"

# repeat=100: a held key keeps its pattern; then, arrows clicked again (no
# frame writes), the heartbeat alone keeps the move, and the station killed
# with its guard leaves the motors to the firmware's timeout.
start_board_station beating ",repeat=100" --safe-stop
click beating Connexion Clavier
before=$(mono_ns)
hold_key beating Left
await beating pins 0110 "$before"
turned=$STAMP
sleep 1.0
now=$(mono_ns)
release_key beating Left
late_frames=$(held_stops beating "$turned" "$now" 0110)
await beating pins 0000 "$now"
click beating Souris
before=$(mono_ns)
click beating Gauche
await beating pins 0110 "$before"
turned=$STAMP
sleep 1.0
# The guard first, so that its stop cannot come; the moment taken just before.
# shellcheck disable=SC2046
killed=$(kill_at $(pgrep -P "$beating_PID") "$beating_PID")
wait "$beating_PID" 2>/dev/null || true
[ -z "$(pin_changes beating "$turned" "$killed")" ] || fail "the heartbeat did not keep 0110: $(pin_changes beating "$turned" "$killed")"
# The gaps between the 7s the board was handed meanwhile, in ms, in order.
gaps=$(awk -v a="$turned" -v b="$killed" '$3 == "byte" && $1 > a && $1 <= b {
  if (p) printf "%s%.0f", sep, ($1 - p) / 1e6; sep = " "; p = $1 }' "$E2E_DIR/beating.stamps")
repeats=$(wc -w <<<"$gaps")
median=$(tr ' ' '\n' <<<"$gaps" | sort -n | awk '{ g[NR] = $1 } END { print g[int((NR + 1) / 2)] }')
check "the heartbeat did not write 7 every 100 ms: gaps $gaps" 'v[1] >= 8 && v[2] >= 90 && v[2] <= 110' "$repeats" "$median"
await beating pins 0000 "$killed"
stopped=$STAMP
! has_stamp beating byte 9 "$killed" || fail "a 9 came after the kill: the guard lived on"
on_board=$(awk -v a="$(board_ms beating "$killed")" -v b="$(board_stamp_ms beating pins 0000 "$killed")" \
  'BEGIN { printf "%.1f", b - a }')
check "the firmware did not stop the motors within 300 ms of the kill" 'v[1] > 0 && v[1] <= 300' "$on_board"
echo "station: repeat=100, Left held 1 s kept 0110 ($late_frames stops for late frames); '<' kept for 1 s by $repeats repeats; station and guard" \
  "killed: motors still $on_board ms after the kill on the board's clock ($(ms "$killed" "$stopped") ms on the wall)"
echo "station: passed"
