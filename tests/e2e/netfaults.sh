#!/usr/bin/env bash
# The station's stops under real network faults: a server (--link-timeout
# --safe-stop), a client (--safe-stop) and a third host, each in a network
# namespace of its own, joined by a bridge in a fourth. Faults: a partition
# and a black hole (nftables on the bridge), a frozen server (SIGSTOP). Every
# figure is timed from the server's port: a FIFO read by port_clock.py, which
# stamps each byte as its read returns, on the clock the script stamps the
# faults with.
# Usage: netfaults.sh BASESTATION BASESTATION-MSG. Exits 77 (skipped) where
# network namespaces cannot be made.
BASESTATION=$1
MSG=$2
skipped=77

net=nf$$
if ! refused=$(ip netns add "$net-sw" 2>&1); then
  echo "netfaults: skipped: no network namespace can be made here, which needs root or CAP_NET_ADMIN ($refused)" >&2
  exit $skipped
fi
ip netns del "$net-sw"
source "$(dirname "$0")/stations.sh"
command -v nft >/dev/null || fail "no nft: ./dev setup installs nftables"

# clang-format off
declare -A ADDRESS=(
  [server]=10.77.0.1
  [client]=10.77.0.2
  [chatter]=10.77.0.3
)
# clang-format on
hosts=(server client chatter)

remove_network() {
  local host
  for host in "${hosts[@]}" sw; do ip netns del "$net-$host" 2>/dev/null || true; done
}
trap 'e2e_cleanup; remove_network' EXIT

# Each host's eth0 is a veth whose other end, named after the host, is a port
# of the bridge: a fault on the bridge sits between the hosts, where a real
# network loses packets, so no host's own stack refuses anything.
make_network() {
  local host
  ip netns add "$net-sw"
  ip -n "$net-sw" link add br0 type bridge
  ip -n "$net-sw" link set dev br0 up
  for host in "${hosts[@]}"; do
    ip netns add "$net-$host"
    ip link add eth0 netns "$net-$host" type veth peer name "$host" netns "$net-sw"
    ip -n "$net-sw" link set dev "$host" master br0 up
    ip -n "$net-$host" addr add "${ADDRESS[$host]}/24" dev eth0
    ip -n "$net-$host" link set dev eth0 up
    ip -n "$net-$host" link set dev lo up
  done
}
make_network || fail "the test network could not be made"

# fault RULES...: the bridge drops what the rules name, each rule a line of
# its chain, in place of any fault before (one transaction, so nothing slips
# through between the two); in force when it returns. heal: the bridge
# forwards everything again.
fault() {
  {
    printf 'table bridge fault\ndelete table bridge fault\n'
    printf 'table bridge fault {\n chain cut {\n  type filter hook forward priority 0;\n'
    printf '  %s\n' "$@"
    printf ' }\n}\n'
  } >"$E2E_DIR/fault.nft"
  ip netns exec "$net-sw" nft -f "$E2E_DIR/fault.nft"
}
heal() { ip netns exec "$net-sw" nft delete table bridge fault; }
partition() { fault 'iifname "client" oifname "server" drop' 'iifname "server" oifname "client" drop'; }
if ! fault 'iifname "nothing" tcp sport 1 drop' 2>/dev/null; then
  echo "netfaults: skipped: nftables cannot filter this kernel's bridges" >&2
  exit $skipped
fi
heal

timeout_ms=500
frame_ms=17
# Measuring error: a byte is stamped when the reader's read returns (it waits
# in read, so that is its wake-up: 0.3 ms for half of 200 bytes written from
# bash, 3.6 ms at most, on this machine at a load of 4); a
# fault is stamped just after the command that made it returned, so its
# stamp is late, never early, which shortens no figure by more than that
# command's exit.
error_ms=10
bound_ms=$((timeout_ms + frame_ms + error_ms))
# The client's bound on a send, longer than --safe-stop's 1 s, so that this
# script, slow to act on a loaded machine, has the time to click "@" well
# inside a hung send (see stop_while_hung).
send_bound_ms=2500

now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }
ms_between() { echo $((($2 - $1) / 1000)); }
# sleep_until US: sleeps until the time US.
sleep_until() {
  local left=$(($1 - $(now_us)))
  [ "$left" -le 0 ] || sleep "$(printf '%d.%06d' $((left / 1000000)) $((left % 1000000)))"
}

# The server's port, byte by byte with the time each came.
mkfifo "$E2E_DIR/server.fifo"
TIMES=$E2E_DIR/server.times
python3 "$(dirname "$0")/port_clock.py" "$E2E_DIR/server.fifo" "$TIMES" &
E2E_PIDS+=($!)
within 50 test -e "$TIMES" || fail "the port's reader did not start"

# codes_since US [TIMES]: the codes that came from US on, each as MS:CODE,
# MS after US, on the server's port or the one TIMES stamps.
codes_since() { awk -v from="$1" '$1 >= from { printf "%s%d:%d", sep, ($1 - from) / 1000, $2; sep = " " }' "${2:-$TIMES}"; }
# plain_codes_since US: the same codes alone.
plain_codes_since() { awk -v from="$1" '$1 >= from { printf "%s%d", sep, $2; sep = " " }' "$TIMES"; }
# code_at CODE US [TIMES]: the time of the first CODE from US on, on the
# server's port or the one TIMES stamps; empty if none.
code_at() { awk -v code="$1" -v from="$2" '$1 >= from && $2 == code { print $1; exit }' "${3:-$TIMES}"; }
has_code_since() { [ -n "$(code_at "$@")" ]; }
# await_code CODE US: waits up to 5 s for a CODE from US on and prints its time.
await_code() {
  within 50 has_code_since "$1" "$2" || fail "no $1 on the server's port ($(codes_since "$2"))"
  code_at "$1" "$2"
}
# moves_since US: the moving orders (5 to 8) that came from US on.
moves_since() { awk -v from="$1" '$1 >= from && $2 >= 5 && $2 <= 8 { printf "%s%d", sep, $2; sep = " " }' "$TIMES"; }

# title NAME: station NAME's window title; in_control: the server's latched
# order and who gave it, as its title says.
title() {
  local display_var="${1}_DISPLAY" window_var="${1}_WINDOW"
  DISPLAY=${!display_var} xdotool getwindowname "${!window_var}"
}
in_control() { title server | sed 's/ — .*//'; }

# A case that does not behave goes on the list, and the others still run.
failures=()
flaw() {
  echo "FAIL: $*" >&2
  failures+=("$*")
}

STATION_NETNS=([server]="$net-server" [client]="$net-client")
start_on_display server "$TIMES" --port "trace:$E2E_DIR/server.fifo" --link-timeout $timeout_ms --safe-stop
start_station client --safe-stop --send-timeout $send_bound_ms
click server Connexion Reseau Serveur
# type_into NAME EDIT TEXT: station NAME's EDIT made TEXT, typed as an operator does.
type_into() {
  click "$1" "$2"
  keys "$1" keydown ctrl+a sleep 0.1 keyup ctrl+a
  keys "$1" type --delay 120 "$3"
}
click client Connexion Reseau
type_into client Edit3 "${ADDRESS[server]}"
click client Client Clavier
await_code 9 0 >/dev/null
sleep 0.5
[ "$(plain_codes_since 0)" = "0 1 2 9" ] || fail "set-up: the server's port ran '$(plain_codes_since 0)'"
echo "netfaults: the client steers the server across the bridge (server's port: $(plain_codes_since 0))"

# hold_left SECONDS: Left held on the client for SECONDS, in one xdotool call
# in the background; returns once the server's port has the 7.
hold_left() {
  local from
  from=$(now_us)
  keys client keydown Left sleep "$1" keyup Left >/dev/null 2>&1 &
  HOLD_PID=$!
  await_code 7 "$from" >/dev/null
}
left_released() { wait "$HOLD_PID" 2>/dev/null || true; }

# expect_stop CASE FAULT_US: the first 9 after the fault comes within the
# bound; sets STOPPED to its time (the fault's when none came in 5 s).
expect_stop() {
  if ! within 50 has_code_since 9 "$2"; then
    STOPPED=$2
    flaw "$1: no stop on the server's port within 5 s of the fault ($(codes_since "$2"))"
    return
  fi
  STOPPED=$(code_at 9 "$2")
  local moving
  moving=$(ms_between "$2" "$STOPPED")
  echo "netfaults: $1: the base moved $moving ms after the fault, then stopped (bound $bound_ms ms)"
  [ "$moving" -le "$bound_ms" ] || flaw "$1: the base moved $moving ms after the fault, more than $bound_ms ms"
}

# expect_no_move_after CASE US: no moving order reached the port from US on.
expect_no_move_after() {
  local late
  late=$(moves_since "$2")
  [ -z "$late" ] || flaw "$1: moves reached the server's port after its stop: $late"
}

# settle CASE: an error box the client opened during CASE (a relay of the
# operator's that failed while the fault lasted) is said and answered, as
# the operator would, before the next case: the box holds the client's
# ticks. Then back to the view, which has lost the keyboard to the box.
settle() {
  if shows_error_box client; then
    echo "netfaults: $1: the client showed an error box"
    dismiss_error_box client
    click client DXDraw
  fi
}

# stamped_click NAME CONTROL: a click whose press and release are two
# xdotool calls, so that RELEASED is stamped just before the release goes.
stamped_click() {
  local at
  at=$(centre_of "$2")
  # shellcheck disable=SC2086
  keys "$1" mousemove --window "$(window_of "$1")" $at mousedown 1
  sleep "$(hold_time)"
  RELEASED=$(now_us)
  keys "$1" mouseup 1
}
window_of() { local window_var="${1}_WINDOW"; echo "${!window_var}"; }

# 1. "Souris" while Left is held: at most the one repeat on its way at the
# release, then the client's own stop, sooner than the server's link timeout
# could give one, then nothing, Left's release included.
hold_left 2
sleep 0.6
stamped_click client Souris
left_released
sleep 3
after=$(codes_since "$RELEASED")
echo "netfaults: Souris: clicked with Left held; the server's port from the release on (ms:code): $after; in control: $(in_control)"
[[ "$after" =~ ^([0-9]+:7\ )?([0-9]+):9$ ]] && [ "${BASH_REMATCH[2]}" -lt 200 ] && [[ "$(in_control)" == *"(${ADDRESS[client]})"* ]] \
  || flaw "Souris: the server's port ran '$after' from the release on, expected at most one 7, then the client's 9 within 200 ms, then nothing"
click client Clavier

# 2. A partition while Left is held: the server stops its base on its own.
# Left is released during the partition, healed 3 s after it began; in the
# 10 s after that no move reaches the port.
hold_left 2.5
sleep 0.8
partition
cut=$(now_us)
expect_stop "partition" "$cut"
sleep 0.3
echo "netfaults: partition: in control after the stop: $(in_control)"
sleep_until $((cut + 3000000))
heal
left_released
sleep 10
echo "netfaults: partition: the server's port from the stop on, through the heal and 10 s more (ms:code): $(codes_since "$STOPPED")"
expect_no_move_after "partition" "$STOPPED"
settle partition

# 3. The server frozen while Left is held: its stop guard writes the stop.
# The client releases Left 1 s into the freeze; after SIGCONT, 3 s after the
# freeze, no order that waited meanwhile moves the base.
hold_left 1.6
sleep 0.6
kill -STOP "$server_PID"
frozen=$(now_us)
left_released
sleep_until $((frozen + 3000000))
kill -CONT "$server_PID"
expect_stop "server frozen" "$frozen"
sleep 3
echo "netfaults: server frozen: in control after SIGCONT: $(in_control)"
echo "netfaults: server frozen: the server's port from the stop on, through the freeze and 3 s after it (ms:code): $(codes_since "$STOPPED")"
grep -q "stop guard: the station stood still" "$E2E_DIR/server.log" \
  || flaw "server frozen: the stop guard did not say it stopped the base"
expect_no_move_after "server frozen" "$STOPPED"
settle "server frozen"

# 5. A third host chats with the server every 330 ms while the client,
# holding Left, is cut off from it: the chat does not keep the link alive.
# The loop ends by itself within 30 messages.
ip netns exec "$net-chatter" bash -c 'for _ in $(seq 30); do
    "$0" send --timeout 1 --host "$1" --name Tarvel_ bla >/dev/null; sleep 0.33; done' \
  "$MSG" "${ADDRESS[server]}" 2>"$E2E_DIR/chatter.log" &
chatter=$!
E2E_PIDS+=("$chatter")
sleep 1
hold_left 2.5
sleep 0.8
partition
cut=$(now_us)
expect_stop "partition, a third host chatting" "$cut"
sleep 0.3
echo "netfaults: partition, a third host chatting: in control after the stop: $(in_control)"
left_released
sleep_until $((cut + 3000000))
heal
kill "$chatter" 2>/dev/null || true
sleep 3
expect_no_move_after "partition, a third host chatting" "$STOPPED"
settle "partition, a third host chatting"

# 4. "@" clicked while a send hangs, the client sending to a listener on
# the third host (which stops nothing by itself, so every 9 it shows is the
# client's), each line stamped as it comes. The bridge swallows the
# client's packets (a black hole: a connect hangs); once the hung
# connection alone is held there, "@": the stop goes out at once on a
# connection of its own, within the send bound, and no error box opens.
LISTENED=$E2E_DIR/listener.times
stamp_lines() { while IFS= read -r line; do echo "${EPOCHREALTIME//[!0-9]/} $line"; done; }
ip netns exec "$net-chatter" "$MSG" listen --port 6711 > >(stamp_lines >"$LISTENED") 2>"$E2E_DIR/listener.log" &
E2E_PIDS+=($!)
# heard_since US: the messages the listener printed from US on, as
# MS:TEXT; heard_texts_since US: their texts alone.
heard_since() {
  awk -v from="$1" '$1 >= from { t = $1; sub(/^[0-9]+ [^ ]* :: /, ""); printf "%s%d:%s", sep, (t - from) / 1000, $0; sep = " " }' "$LISTENED"
}
heard_texts_since() { awk -v from="$1" '$1 >= from { printf "%s%s", sep, $NF; sep = " " }' "$LISTENED"; }
# heard_at TEXT US: the time the listener first printed TEXT from US on.
heard_at() { awk -v text="$1" -v from="$2" '$1 >= from && $NF == text { print $1; exit }' "$LISTENED"; }
has_heard_since() { [ -n "$(heard_at "$1" "$2")" ]; }
listening() { [ -n "$(ip netns exec "$net-chatter" ss -tlnH sport = :6711)" ]; }
within 50 listening || fail "the listener did not start ($(cat "$E2E_DIR/listener.log"))"
type_into client Edit3 "${ADDRESS[chatter]}"
click client DXDraw

hung_port() {
  ip netns exec "$net-client" ss -tnH state syn-sent dst "${ADDRESS[chatter]}" | awk '{ sub(/.*:/, "", $3); print $3; exit }'
}
has_hung_send() { [ -n "$(hung_port)" ]; }

# stop_while_hung CASE FIRST...: makes the black hole, runs FIRST (which
# starts the send that hangs), holds that send's connection alone in the
# hole and clicks "@"; the listener's first line after the hole is the 9,
# within at_once_ms of the release. "@" must come early enough in the hung
# send that a stop waiting for that send to give up would come later than
# that: when this script's own click came too late for it (a loaded
# machine), it says so, sets DRIVER_LATE and leaves the station unjudged.
at_once_ms=250
stop_while_hung() {
  local name=$1 from hung clicked pending_ms stopped logged
  shift
  DRIVER_LATE=no
  logged=$(wc -l <"$E2E_DIR/client.log")
  # TCP alone: the client's address resolution for the listener gets
  # through, so that the stop's connection is not held up behind it.
  fault 'iifname "client" oifname "chatter" meta l4proto tcp drop'
  from=$(now_us)
  "$@"
  hung=$(now_us)
  if ! within 5 has_hung_send; then
    flaw "$name: no send hung"
    heal
    return
  fi
  fault "iifname \"client\" tcp sport $(hung_port) drop"
  stamped_click client Stop
  clicked=$RELEASED
  pending_ms=$(ms_between "$hung" "$clicked")
  within 20 has_heard_since COM::9 "$from" || true
  heal
  sleep 1.5
  echo "netfaults: $name: \"@\" released $pending_ms ms into the hung send; the listener from the hole on (ms:message): $(heard_since "$from")"
  if [ $((pending_ms + at_once_ms)) -ge "$send_bound_ms" ]; then
    echo "netfaults: $name: this script's \"@\" came $pending_ms ms after the send began, too late to tell a stop at once from one after the send; trying again"
    DRIVER_LATE=yes
    settle "$name"
    return
  fi
  stopped=$(heard_at COM::9 "$from")
  if [ -z "$stopped" ]; then
    flaw "$name: no 9 reached the listener after \"@\""
  else
    echo "netfaults: $name: the 9 reached the listener $(ms_between "$clicked" "$stopped") ms after the click's release (send bound $send_bound_ms ms)"
    [ "$(ms_between "$clicked" "$stopped")" -le "$at_once_ms" ] || flaw "$name: the 9 did not go out at once"
    [[ "$(heard_since "$from")" =~ ^[0-9]+:COM::9( |$) ]] || flaw "$name: something reached the listener before the 9"
  fi
  shows_no_error_box client || { flaw "$name: the client shows an error box"; dismiss_error_box client; }
  ! tail -n +$((logged + 1)) "$E2E_DIR/client.log" | grep -E "10037|Déjà connecté|stop not relayed" \
    || flaw "$name: the client's log says the stop was refused or not relayed"
  [[ "$(title client)" != *"ARRÊT NON TRANSMIS"* ]] || flaw "$name: the client's title says the stop was not relayed"
}

# with_tries CASE: runs the function CASE again while this script's own
# click came too late to judge the station by (three times at most).
with_tries() {
  local try
  for try in 1 2 3; do
    "$1"
    [ "$DRIVER_LATE" = yes ] || return 0
  done
  flaw "$1: this script's click came too late three times in a row"
}

# a. "Souris", then a click on "Gauche", whose send hangs: nothing but the
# 9 may reach the listener, the move never.
click_left() { hold_click client Gauche "$(hold_time)"; }
stop_while_a_click_hangs() {
  local from
  click client Souris
  sleep 0.5
  from=$(now_us)
  stop_while_hung "\"@\" while a click's send hangs" click_left
  [ "$DRIVER_LATE" = yes ] || [ "$(heard_texts_since "$from")" = "COM::9" ] \
    || flaw "\"@\" while a click's send hangs: the listener heard '$(heard_since "$from")', expected the 9 alone"
}
with_tries stop_while_a_click_hangs

# b. "Clavier", Left held, a repeat's send hangs: "@" with Left still held
# (the ticks may relay the held 7 afresh once the stop has gone).
stop_while_a_repeat_hangs() {
  local from
  click client Clavier
  keys client keydown Left sleep 2.5 keyup Left >/dev/null 2>&1 &
  HOLD_PID=$!
  from=$(now_us)
  within 50 has_heard_since COM::7 "$from" || flaw "the listener never heard the held Left"
  sleep 0.5
  stop_while_hung "\"@\" while a repeat's send hangs" true
  left_released
  settle "\"@\" while a repeat's send hangs"
}
with_tries stop_while_a_repeat_hangs

# Part two: the emergency stop, and the stop owed to every server a move
# went to. A serving station "base" with one driver at a time and nothing
# that stops its base by itself (no link timeout, no safe stop), on the same
# port reader; a client "pilot" with the safe stop, whose failed stops are
# tried again, and a client "copilot" on the third host without it, whose
# port is stamped as the server's is, and whose own message server listens
# beside the listener there. Each figure below is printed for the record.
kill "$server_PID" "$client_PID"
wait "$server_PID" "$client_PID" 2>/dev/null || true
COPILOT_TIMES=$E2E_DIR/copilot.times
mkfifo "$E2E_DIR/copilot.fifo"
python3 "$(dirname "$0")/port_clock.py" "$E2E_DIR/copilot.fifo" "$COPILOT_TIMES" &
E2E_PIDS+=($!)
within 50 test -e "$COPILOT_TIMES" || fail "the copilot's port reader did not start"
STATION_NETNS+=([base]="$net-server" [pilot]="$net-client" [copilot]="$net-chatter")
start_on_display base "$TIMES" --port "trace:$E2E_DIR/server.fifo" --one-driver
start_station pilot --safe-stop --journal "$E2E_DIR/pilot-journal.log"
start_on_display copilot "$COPILOT_TIMES" --port "trace:$E2E_DIR/copilot.fifo" --send-timeout 1000 --listen-port 6712 --journal "$E2E_DIR/copilot-journal.log"
from=$(now_us)
click base Connexion Reseau Serveur
click pilot Connexion Reseau
type_into pilot Edit3 "${ADDRESS[server]}"
click pilot Client Clavier
click copilot Connexion Reseau
type_into copilot Edit2 Brenn
type_into copilot Edit3 "${ADDRESS[server]}"
click copilot Client Clavier
within 50 has_code_since 9 "$from" || fail "part two's set-up: no stop from the clients ($(codes_since "$from"))"
sleep 0.5
[ -z "$(moves_since "$from")" ] || fail "part two's set-up: the base's port ran '$(plain_codes_since "$from")'"
echo "netfaults: part two: two clients on a server with one driver (its port: $(plain_codes_since "$from"))"

title_says() { [[ "$(title "$1")" == *"$2"* ]]; }
title_lacks() { ! title_says "$@"; }
# press NAME KEYS: KEYS pressed on station NAME's display and held as a finger holds them.
press() { keys "$1" keydown "$2" sleep "$(hold_time)" keyup "$2"; }
# hold NAME KEY SECONDS: KEY held on station NAME for SECONDS in the
# background (HOLD_PID); returns at once.
hold() {
  keys "$1" keydown "$2" sleep "$3" keyup "$2" >/dev/null 2>&1 &
  HOLD_PID=$!
}

# 6. Escape on the pilot, Left held: its 9, then nothing while Left stays
# held, through Ctrl+R too; Left let go and pressed again moves the base.
from=$(now_us)
hold pilot Left 4
await_code 7 "$from" >/dev/null
sleep 0.5
pressed=$(now_us)
press pilot Escape
stopped=$(await_code 9 "$pressed")
sleep 0.5
echo "netfaults: Escape, Left held: the 9 came $(ms_between "$pressed" "$stopped") ms after the press; the pilot's title: $(title pilot)"
title_says pilot "ARRÊT D'URGENCE (Ctrl+R pour reprendre)" || flaw "Escape, Left held: the pilot's title does not say the latch: $(title pilot)"
sleep 0.7
press pilot ctrl+r
sleep 1
echo "netfaults: Escape, Left held: after Ctrl+R, Left still held, the pilot's title: $(title pilot)"
left_released
[ -z "$(moves_since "$stopped")" ] \
  || flaw "Escape, Left held: the base moved again after the stop, Ctrl+R included: $(codes_since "$stopped")"
title_lacks pilot "ARRÊT D'URGENCE" || flaw "Escape, Left held: Ctrl+R did not lift the latch: $(title pilot)"
from=$(now_us)
press pilot Left
within 30 has_code_since 7 "$from" || flaw "Escape, Left held: Left pressed afresh after Ctrl+R moved nothing"
within 30 has_code_since 9 "$from" || true

# 7. A partition, Left let go in it, so that the release's stop fails;
# healed heal_s s later (a shorter time than an operator's 20 s, which
# would show nothing more): the stop owed goes out by itself within
# heal_bound_ms, and the pilot's title says it was not sent until then,
# and no longer once it was.
heal_s=5
heal_bound_ms=1500
from=$(now_us)
hold pilot Left 1.2
await_code 7 "$from" >/dev/null
sleep 0.4
partition
cut=$(now_us)
left_released
within 50 title_says pilot "ARRÊT NON TRANSMIS" || flaw "partition, release: the pilot's title never said the stop was not sent: $(title pilot)"
echo "netfaults: partition, release: the pilot's title in the partition: $(title pilot)"
while [ "$(now_us)" -lt $((cut + heal_s * 1000000)) ]; do
  title_says pilot "ARRÊT NON TRANSMIS" \
    || { flaw "partition, release: the pilot's title stopped saying the stop was not sent, $(ms_between "$cut" "$(now_us)") ms into the partition: $(title pilot)"; break; }
  sleep 0.25
done
sleep_until $((cut + heal_s * 1000000))
# Stamped as the heal begins: the stop may get through before the command
# returns, and the figure is then the longer by the command's time, never
# the shorter.
healed=$(now_us)
heal
if within 50 has_code_since 9 "$healed"; then
  owed=$(code_at 9 "$healed")
  echo "netfaults: partition, release: healed after $heal_s s, the owed stop reached the base's port $(ms_between "$healed" "$owed") ms after the heal (bound $heal_bound_ms ms)"
  [ "$(ms_between "$healed" "$owed")" -le $heal_bound_ms ] || flaw "partition, release: the owed stop came later than $heal_bound_ms ms after the heal"
  within 20 title_lacks pilot "ARRÊT NON TRANSMIS" || flaw "partition, release: the pilot's title still says the stop was not sent after it was: $(title pilot)"
  echo "netfaults: partition, release: the pilot's title after the stop: $(title pilot)"
else
  flaw "partition, release: no stop on the base's port within 5 s of the heal ($(codes_since "$cut"))"
fi
[ "$(moves_since "$cut")" = "" ] || flaw "partition, release: moves on the base's port after the partition: $(codes_since "$cut")"
# A stop whose SYN the partition lost may still wait for its bound, though
# another has got through meanwhile: the tick's would refuse the next click
# ("10037"), a try of the owed stop's would stop the base after it. The next
# case waits until none is left.
within 20 title_lacks pilot "envoi en attente" || flaw "partition, release: a send still waits 2 s after the heal: $(title pilot)"
pilot_idle() { [ -z "$(ip netns exec "$net-client" ss -tnH state syn-sent state established dst "${ADDRESS[server]}")" ]; }
within 30 pilot_idle || flaw "partition, release: the pilot still has a connection to the base open 3 s after the heal"

# 8. The pilot clicks "<" to the base, its operator types the third host's
# address into "Host:" and clicks "@": the base gets its stop, beside the
# new host's.
click pilot Souris
from=$(now_us)
click pilot Gauche
await_code 7 "$from" >/dev/null
type_into pilot Edit3 "${ADDRESS[chatter]}"
stamped_click pilot Stop
if within 30 has_code_since 9 "$RELEASED"; then
  echo "netfaults: host changed: the first server's stop came $(ms_between "$RELEASED" "$(code_at 9 "$RELEASED")") ms after \"@\"'s release"
else
  flaw "host changed: no stop on the first server's port after \"@\" ($(codes_since "$from"))"
fi
within 30 has_heard_since COM::9 "$RELEASED" || flaw "host changed: the new host heard no stop ($(heard_since "$RELEASED"))"
sleep 0.5
echo "netfaults: host changed: the pilot's title: $(title pilot)"
type_into pilot Edit3 "${ADDRESS[server]}"
click pilot Clavier

# 9. The pilot holds Left, then the copilot holds Right: the base follows the
# pilot alone until it lets go (the copilot's release stops it too, as any
# client's stop does), and the copilot's Right pressed again 2.5 s after
# both drives it.
from=$(now_us)
hold pilot Left 2.5
await_code 7 "$from" >/dev/null
keys copilot keydown Right sleep 3 keyup Right >/dev/null 2>&1 &
other=$!
sleep 1
echo "netfaults: one driver: the base's title with both holding: $(title base)"
left_released
wait "$other" 2>/dev/null || true
pilot_stop=$(await_code 9 "$from")
echo "netfaults: one driver: the base's port while both held (ms:code): $(codes_since "$from")"
[[ "$(moves_since "$from")" =~ ^7( 7)*$ ]] || flaw "one driver: the base's port ran '$(codes_since "$from")', the copilot's Right among the pilot's Left"
grep -q "Ordre refusé de Brenn : Tarvel_ conduit" "$E2E_DIR/base.log" || flaw "one driver: the copilot's refusal was not said on standard error"
sleep 2.5
taken=$(now_us)
press copilot Right
within 30 has_code_since 8 "$taken" || flaw "one driver: the copilot's Right after the pilot let go moved nothing ($(codes_since "$pilot_stop"))"
within 30 has_code_since 9 "$taken" || true
echo "netfaults: one driver: the base's port from the pilot's stop on (ms:code): $(codes_since "$pilot_stop")"

# 10. Error boxes on the copilot, from its stops that failed in a partition
# (one from "@", then one more for each Escape in it); healed, then Escape
# with the boxes still open: its stop is written on the copilot's port and
# relayed at once. With three boxes, the emergency stops tried meanwhile
# have got through first: Escape is the only order on its way.
# boxes NAME: how many error boxes station NAME shows.
boxes() {
  local display_var="${1}_DISPLAY"
  DISPLAY=${!display_var} xdotool search --onlyvisible --name '^Basestation$' 2>/dev/null | wc -l
}
has_boxes() { [ "$(boxes copilot)" -ge "$1" ]; }
# trying_port: the copilot's port of a connection to the base that waits for
# its SYN's answer, if any; tries_afresh PORT: another such connection.
trying_port() { ip netns exec "$net-chatter" ss -tnH state syn-sent dst "${ADDRESS[server]}" | awk '{ sub(/.*:/, "", $3); print $3; exit }'; }
tries_afresh() {
  local port
  port=$(trying_port)
  [ -n "$port" ] && [ "$port" != "$1" ]
}
cut_copilot() { fault 'iifname "chatter" oifname "server" drop' 'iifname "server" oifname "chatter" drop'; }
boxes_partition_s=8
escape_over_boxes() {
  local count=$1 from cut healed pressed mine relayed case="$1 boxes"
  [ "$count" -gt 1 ] || case="1 box"
  from=$(now_us)
  click copilot Gauche
  await_code 7 "$from" >/dev/null
  cut_copilot
  cut=$(now_us)
  click copilot Stop
  within 50 has_boxes 1 || flaw "$case: \"@\" in the partition opened no box"
  while [ "$(boxes copilot)" -lt "$count" ]; do
    local open
    open=$(boxes copilot)
    press copilot Escape
    within 50 has_boxes $((open + 1)) || { flaw "$case: Escape in the partition opened no box over $open"; break; }
  done
  # Long enough for the emergency stops to fail more than three tries:
  # each is given up after the 1 s send bound, and the next comes at most 1 s
  # later. With the boxes up, healed just as a try begins, its SYN lost: the
  # next try must not wait for that one to be given up and then for a
  # back-off more.
  sleep_until $((cut + boxes_partition_s * 1000000))
  if [ "$count" -gt 1 ]; then
    local stale
    stale=$(trying_port)
    within 50 tries_afresh "$stale" || flaw "$case: no stop tried again in 5 s"
  fi
  healed=$(now_us)
  heal
  # Once they have got through, the title no longer says the link is lost.
  # The ticks wait under the boxes: the stops tried again alone carry them.
  if [ "$count" -gt 1 ]; then
    if ! within 50 title_lacks copilot "ARRÊT NON TRANSMIS"; then
      flaw "$case: the emergency stops owed never got through after the heal: $(title copilot)"
    elif ! within 20 title_lacks copilot "LIAISON PERDUE"; then
      flaw "$case: the title says the link is lost after the stops owed got through: $(title copilot)"
    fi
    if has_code_since 9 "$healed"; then
      local owed_ms
      owed_ms=$(ms_between "$healed" "$(code_at 9 "$healed")")
      echo "netfaults: $case: healed as a try began, the emergency stop tried again reached the base's port $owed_ms ms after the heal (bound $heal_bound_ms ms)"
      [ "$owed_ms" -le $heal_bound_ms ] || flaw "$case: the stop tried again came later than $heal_bound_ms ms after the heal"
    fi
  fi
  sleep 0.3
  echo "netfaults: $case: healed with $(boxes copilot) open, the copilot's title: $(title copilot)"
  pressed=$(now_us)
  press copilot Escape
  if within 30 has_code_since 9 "$pressed" "$COPILOT_TIMES" && within 30 has_code_since 9 "$pressed"; then
    mine=$(ms_between "$pressed" "$(code_at 9 "$pressed" "$COPILOT_TIMES")")
    relayed=$(ms_between "$pressed" "$(code_at 9 "$pressed")")
    echo "netfaults: $case: from Escape's press to the 9 on the copilot's port $mine ms, on the base's port $relayed ms"
    [ "$mine" -le $at_once_ms ] || flaw "$case: Escape's stop reached the copilot's port later than $at_once_ms ms"
    [ "$relayed" -le $at_once_ms ] || flaw "$case: Escape's stop reached the base's port later than $at_once_ms ms"
  else
    flaw "$case: Escape wrote or relayed no stop (copilot's port: $(codes_since "$pressed" "$COPILOT_TIMES"); base's: $(codes_since "$pressed"))"
  fi
  sleep 0.3
  echo "netfaults: $case: after Escape, the copilot's title: $(title copilot)"
  while shows_error_box copilot; do dismiss_error_box copilot; done
  press copilot ctrl+r
}
click copilot Souris
escape_over_boxes 1
escape_over_boxes 3

for name in server client base pilot copilot; do
  echo "netfaults: $name's log:"
  sed 's/^/  /' "$E2E_DIR/$name.log"
done
[ ${#failures[@]} -eq 0 ] || fail "${#failures[@]} failures: ${failures[*]}"
echo "netfaults: 1 passed, 0 failed"
