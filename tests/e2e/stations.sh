# Shared by the end-to-end scripts: real basestation processes, each on a
# private Xvfb of its own so that their windows, pointers and keyboards
# never meet. Source it with BASESTATION set to the program.
set -euo pipefail

E2E_DIR=$(mktemp -d)
E2E_PIDS=()
trap 'for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$E2E_DIR"' EXIT

fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "$E2E_DIR"/*.log; do
    [ -e "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
  done
  exit 1
}

# start_display NAME: starts an Xvfb and sets ${NAME}_DISPLAY.
start_display() {
  local fifo="$E2E_DIR/$1.fifo" number
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
  printf -v "${1}_DISPLAY" ':%s' "$number"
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

# start_station NAME ARGS...: runs basestation on its own display with a
# trace port in $E2E_DIR/NAME.port; sets ${NAME}_WINDOW and ${NAME}_PORT_FILE.
start_station() {
  local name=$1; shift
  start_display "$name"
  local display_var="${name}_DISPLAY" file="$E2E_DIR/$name.port" window=""
  DISPLAY=${!display_var} QT_QPA_PLATFORM=xcb "$BASESTATION" --port "trace:$file" "$@" \
    >"$E2E_DIR/$name.log" 2>&1 &
  E2E_PIDS+=($!)
  for _ in $(seq 300); do
    window=$(DISPLAY=${!display_var} xdotool search --name "Station de commande" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && [ -s "$file" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "$name: no window (log: $(cat "$E2E_DIR/$name.log"))"
  printf -v "${name}_WINDOW" '%s' "$window"
  printf -v "${name}_PORT_FILE" '%s' "$file"
}

# The layout's controls, as centres in window coordinates.
declare -A AT=(
  [Connexion]="668 44" [Deconnexion]="668 76" [Quitter]="709 196"
  [Autonome]="672 112" [Ordinateur]="672 136" [Reseau]="672 160"
  [Haut]="540 44" [Gauche]="508 76" [Droite]="572 76" [Bas]="540 108" [Stop]="540 76"
  [Souris]="524 144" [Clavier]="565 168"
  [Serveur]="568 335" [Client]="680 335"
)

# click NAME CONTROL...: clicks each control of station NAME in turn.
click() {
  local name=$1; shift
  local display_var="${name}_DISPLAY" window_var="${name}_WINDOW" control
  for control in "$@"; do
    # shellcheck disable=SC2086
    DISPLAY=${!display_var} xdotool mousemove --window "${!window_var}" ${AT[$control]} click 1
    sleep 0.15
  done
}

# hold_click NAME CONTROL SECONDS: a human click on one control of station
# NAME: press, hold for SECONDS, release, in one xdotool call.
hold_click() {
  local display_var="${1}_DISPLAY" window_var="${1}_WINDOW"
  # shellcheck disable=SC2086
  DISPLAY=${!display_var} xdotool mousemove --window "${!window_var}" ${AT[$2]} mousedown 1 sleep "$3" mouseup 1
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

# port_bytes FILE: the codes written so far, as decimal numbers on one line.
port_bytes() { od -An -v -tu1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# expect_port FILE CODES: waits up to 20 s for FILE to hold exactly CODES,
# then makes sure that nothing more follows within half a second.
expect_port() {
  local file=$1 expected=$2
  for _ in $(seq 200); do
    [ "$(port_bytes "$file")" = "$expected" ] && break
    sleep 0.1
  done
  sleep 0.5
  [ "$(port_bytes "$file")" = "$expected" ] || fail "port holds '$(port_bytes "$file")', expected '$expected'"
}

# start_paired_stations: a station "server" serving its base over the network
# and a station "client" steering it with the keyboard, on loopback.
start_paired_stations() {
  local server_port
  server_port=$(free_port)
  start_station server --listen-port "$server_port"
  start_station client --listen-port "$(free_port)" --server-port "$server_port"
  click server Connexion Reseau Serveur
  click client Connexion Reseau Client Clavier
  sleep 0.5
}
