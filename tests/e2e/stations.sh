# Shared by the end-to-end scripts: real basestation processes, each on a
# private Xvfb of its own so that their windows, pointers and keyboards
# never meet. Source it with BASESTATION set to the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

E2E_DIR=$(mktemp -d)
E2E_PIDS=()
# A stopped process takes its signal only once continued. A script with
# more to undo calls e2e_cleanup from its own trap.
e2e_cleanup() {
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; kill -CONT "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "$E2E_DIR"/*.log; do
    [ -e "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
  done
  exit 1
}

# start_display NAME: starts an Xvfb and sets ${NAME}_DISPLAY and ${NAME}_XVFB (its pid).
start_display() {
  start_xvfb "${1}_DISPLAY" || fail "Xvfb did not start"
  E2E_PIDS+=("$XVFB_PID")
  printf -v "${1}_XVFB" '%s' "$XVFB_PID"
}

# last_code FILE: the last code written to the port file.
last_code() { port_bytes "$1" | awk '{print $NF}'; }

# wait_for_code FILE CODE: waits up to 10 s for CODE to be the last code in FILE.
ends_with_code() { [ "$(last_code "$1")" = "$2" ]; }
wait_for_code() {
  within 100 ends_with_code "$1" "$2" && return
  fail "the port never ended with $2 ($(port_bytes "$1"))"
}

# free_port: a TCP port nothing on this machine listens on now, below the
# kernel's range of ephemeral ports, which busy tests running alongside may
# take at any moment.
free_port() {
  local port lowest
  read -r lowest _ </proc/sys/net/ipv4/ip_local_port_range
  while :; do
    port=$((10000 + RANDOM % (lowest - 10000)))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}

# find_window NAME [FILE]: waits for the window of station NAME (and for
# FILE, when given, to be written to) and sets ${NAME}_WINDOW; fails at once
# when the station could not connect to its display.
find_window() {
  local display_var="${1}_DISPLAY" file=${2:-} window=""
  for _ in $(seq 300); do
    window=$(DISPLAY=${!display_var} xdotool search --name "Station de commande" 2>/dev/null | head -1 || true)
    if [ -n "$window" ] && { [ -z "$file" ] || [ -s "$file" ]; }; then
      printf -v "${1}_WINDOW" '%s' "$window"
      return 0
    fi
    grep -qs "cannot open the window" "$E2E_DIR/$1.log" && break
    sleep 0.1
  done
  fail "$1: no window (log: $(cat "$E2E_DIR/$1.log" 2>/dev/null))"
}

# Stations that run in a network namespace, by name: NAME -> namespace. Their
# displays stay in this one (see start_on_display).
declare -A STATION_NETNS=()

# start_on_display NAME WAIT_FILE ARGS...: runs basestation ARGS on a display
# of its own, its output in $E2E_DIR/NAME.log; sets ${NAME}_WINDOW and
# ${NAME}_PID once the window shows and WAIT_FILE, unless empty, was written to.
# A station with a namespace in STATION_NETNS runs in it (ip netns exec
# execs, so the pid is the station's) and reaches its display through the
# display's socket file.
start_on_display() {
  local name=$1 file=$2
  shift 2
  local display_var="${name}_DISPLAY" run=("$BASESTATION")
  [ -z "${STATION_NETNS[$name]:-}" ] || run=(ip netns exec "${STATION_NETNS[$name]}" "$BASESTATION")
  start_display "$name"
  # The abstract socket an X server also listens on belongs to this network
  # namespace: another one has only the file.
  [ -z "${STATION_NETNS[$name]:-}" ] || [ -S "/tmp/.X11-unix/X${!display_var#:}" ] \
    || fail "$name: display ${!display_var} has no socket file for a station in another network namespace"
  DISPLAY=${!display_var} QT_QPA_PLATFORM=xcb "${run[@]}" "$@" >"$E2E_DIR/$name.log" 2>&1 &
  E2E_PIDS+=($!)
  printf -v "${name}_PID" '%s' "$!"
  find_window "$name" "$file"
}

# start_station NAME ARGS...: start_on_display with a trace port in
# $E2E_DIR/NAME.port, once the station has written to it; sets also
# ${NAME}_PORT_FILE.
start_station() {
  local name=$1
  shift
  start_on_display "$name" "$E2E_DIR/$name.port" --port "trace:$E2E_DIR/$name.port" "$@"
  printf -v "${name}_PORT_FILE" '%s' "$E2E_DIR/$name.port"
}

# Where each control stands, as the program's own layout says: "NAME X Y"
# lines, centres in window coordinates.
declare -A CENTRE=()
while read -r control x y; do
  CENTRE[$control]="$x $y"
done < <("$BASESTATION" --print-layout)
[ -n "${CENTRE[Button1]:-}" ] || fail "no layout from $BASESTATION --print-layout"

# The scripts' names for the controls they click.
declare -A CONTROL=(
  [Connexion]=Button1 [Deconnexion]=Button3 [Quitter]=Button2
  [Autonome]=RadioButton3 [Ordinateur]=RadioButton4 [Reseau]=RadioButton5
  [Haut]=Button6 [Gauche]=Button7 [Droite]=Button8 [Bas]=Button9 [Stop]=Button10
  [Souris]=Button11 [Clavier]=Button12 [Serveur]=RadioButton1 [Client]=RadioButton2
  [Msg]=Edit1
)

# centre_of CONTROL: the control's centre in window coordinates.
centre_of() {
  local at=${CENTRE[${CONTROL[$1]:-$1}]:-}
  [ -n "$at" ] || fail "no control '$1' in the layout"
  echo "$at"
}

# hold_time: how long a finger keeps a button down, 50 to 200 ms.
hold_time() { printf '0.%03d' $((50 + RANDOM % 151)); }

# hold_click NAME CONTROL SECONDS: a click on one control of station NAME:
# press, hold for SECONDS, release, in one xdotool call.
hold_click() {
  local display_var="${1}_DISPLAY" window_var="${1}_WINDOW" at
  at=$(centre_of "$2")
  # shellcheck disable=SC2086
  DISPLAY=${!display_var} xdotool mousemove --window "${!window_var}" $at mousedown 1 sleep "$3" mouseup 1
}

# click NAME CONTROL...: clicks each control of station NAME in turn as a
# person does: press, hold, release.
click() {
  local name=$1 control; shift
  for control in "$@"; do
    hold_click "$name" "$control" "$(hold_time)"
    sleep 0.15
  done
}

# within TENTHS COMMAND...: true as soon as COMMAND succeeds, tried every
# tenth of a second, TENTHS times at most.
within() {
  local tries=$1; shift
  for _ in $(seq "$tries"); do
    "$@" && return
    sleep 0.1
  done
  return 1
}

# error_box NAME: the window id of the error box station NAME shows, if any.
error_box() {
  local display_var="${1}_DISPLAY"
  DISPLAY=${!display_var} xdotool search --onlyvisible --name '^Basestation$' 2>/dev/null | head -1 || true
}
shows_error_box() { [ -n "$(error_box "$1")" ]; }
shows_no_error_box() { [ -z "$(error_box "$1")" ]; }

# await_error_box NAME: waits up to 10 s for station NAME's error box.
await_error_box() { within 100 shows_error_box "$1" || fail "$1: no error box"; }

# dismiss_error_box NAME: answers the open error box with Enter, as an
# operator would, and waits until it has gone.
dismiss_error_box() {
  local display_var="${1}_DISPLAY" box
  box=$(error_box "$1")
  [ -n "$box" ] || fail "$1: no error box to dismiss"
  DISPLAY=${!display_var} xdotool windowfocus --sync "$box" key Return
  within 50 shows_no_error_box "$1" || fail "$1: the error box stays open"
}

# expect_exit NAME: waits up to 10 s for station NAME's program to end.
station_ended() { local file_var="${1}_PORT_FILE"; ! pgrep -f "trace:${!file_var}" >/dev/null; }
expect_exit() { within 100 station_ended "$1" || fail "$1: still running"; }

# keys NAME XDOTOOL-ARGS...: one xdotool call on station NAME's display, so
# that a key held by keydown stays down until its keyup.
keys() {
  local name=$1; shift
  local display_var="${name}_DISPLAY"
  DISPLAY=${!display_var} xdotool "$@"
}

# hold_key NAME KEY: holds KEY down on station NAME's display, in the
# background, until release_key; the holder's output goes nowhere, so that a
# caller reading this shell's output does not wait for it.
hold_key() {
  local display_var="${1}_DISPLAY"
  DISPLAY=${!display_var} xdotool keydown "$2" sleep 60 >/dev/null 2>&1 &
  HELD_PID=$!
}

# release_key NAME KEY: ends the hold (the X server may be gone by then).
release_key() {
  kill "$HELD_PID" 2>/dev/null || true
  wait "$HELD_PID" 2>/dev/null || true
  keys "$1" keyup "$2" 2>/dev/null || true
}

# port_bytes FILE: the codes written so far, as decimal numbers on one line.
port_bytes() { od -An -v -tu1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# port_holds FILE CODES: FILE holds exactly CODES now.
port_holds() { [ "$(port_bytes "$1")" = "$2" ]; }

# expect_port FILE CODES: waits up to 20 s for FILE to hold exactly CODES,
# then makes sure that nothing more follows within half a second.
expect_port() {
  local file=$1 expected=$2
  within 200 port_holds "$file" "$expected" || true
  sleep 0.5
  port_holds "$file" "$expected" || fail "port holds '$(port_bytes "$file")', expected '$expected'"
}

# start_paired_stations [SERVER-OPTIONS [CLIENT-OPTIONS]]: a station "server"
# serving its base over the network and a station "client" steering it with
# the keyboard, on loopback; each OPTIONS is one word list. Sets
# SERVER_LISTEN_PORT.
start_paired_stations() {
  SERVER_LISTEN_PORT=$(free_port)
  # shellcheck disable=SC2086
  start_station server --listen-port "$SERVER_LISTEN_PORT" ${1:-}
  # shellcheck disable=SC2086
  start_station client --listen-port "$(free_port)" --server-port "$SERVER_LISTEN_PORT" ${2:-}
  click server Connexion Reseau Serveur
  click client Connexion Reseau Client Clavier
  sleep 0.5
}
