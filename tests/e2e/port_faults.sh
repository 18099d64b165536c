#!/usr/bin/env bash
# A port that refuses orders: the title says so from that order on, standard
# error counts the lost orders without a line for each, a closed pipe does
# not kill the station, and a FIFO that nothing reads stops it at start-up.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

title() {
  local display_var="${1}_DISPLAY" window_var="${1}_WINDOW"
  DISPLAY=${!display_var} xdotool getwindowname "${!window_var}"
}

# expect_title NAME TEXT: waits up to 2 s for the title to hold TEXT.
title_holds() { [[ "$(title "$1")" == *"$2"* ]]; }
expect_title() {
  within 20 title_holds "$1" "$2" && return
  fail "$1: title '$(title "$1")', expected it to hold '$2'"
}

# expect_log NAME FIRST LAST: the port lines of NAME's log are FIRST, at most
# one more, and last a line that matches the pattern LAST.
expect_log() {
  local lines
  mapfile -t lines < <(grep '^basestation: trace:' "$E2E_DIR/$1.log")
  [ "${#lines[@]}" -ge 2 ] && [ "${#lines[@]}" -le 3 ] || fail "$1: ${#lines[@]} port lines in the log"
  [ "${lines[0]}" = "$2" ] || fail "$1: first port line '${lines[0]}'"
  [[ "${lines[-1]}" =~ ^$3$ ]] || fail "$1: last port line '${lines[-1]}'"
}

# A full disk: the first order, at start-up, is already refused.
start_on_display full "" --port trace:/dev/full --listen-port "$(free_port)"
expect_title full "LE PORT REFUSE LES ORDRES (No space left on device)"
click full Connexion Haut Bas Gauche Droite Stop Deconnexion Quitter
status=0
wait "$full_PID" || status=$?
[ "$status" = 0 ] || fail "full: ended with status $status"
expect_log full "basestation: trace:/dev/full refuses orders (No space left on device): 1 lost, 1 in all" \
  'basestation: trace:/dev/full refuses orders \(No space left on device\): [0-9]+ lost, 8 in all'

# A pipe whose reader has gone: basestation --port trace:/dev/stdout | head -c 2
start_display pipe
(
  DISPLAY=$pipe_DISPLAY QT_QPA_PLATFORM=xcb "$BASESTATION" --port trace:/dev/stdout --listen-port "$(free_port)" \
    2>"$E2E_DIR/pipe.log"
  echo $? >"$E2E_DIR/pipe.status"
) | head -c 2 >"$E2E_DIR/pipe.got" &
head_pid=$!
E2E_PIDS+=("$head_pid")
find_window pipe
click pipe Connexion
within 50 port_holds "$E2E_DIR/pipe.got" "0 1" || fail "head read '$(port_bytes "$E2E_DIR/pipe.got")'"
# head has read its two bytes and gone (a zombie until the job ends).
head_ended() { local state; state=$(ps -o stat= -p "$1") || return 0; [[ $state == Z* ]]; }
within 50 head_ended "$head_pid" || fail "head -c 2 did not end"
[[ "$(title pipe)" != *REFUSE* ]] || fail "pipe: the title tells of a refusal before any"
click pipe Haut
expect_title pipe "LE PORT REFUSE LES ORDRES (Broken pipe)"
click pipe Stop Deconnexion Quitter
within 100 test -s "$E2E_DIR/pipe.status" || true
[ "$(cat "$E2E_DIR/pipe.status" 2>/dev/null)" = 0 ] || fail "pipe: status '$(cat "$E2E_DIR/pipe.status" 2>/dev/null)'"
expect_log pipe "basestation: trace:/dev/stdout refuses orders (Broken pipe): 1 lost, 1 in all" \
  'basestation: trace:/dev/stdout refuses orders \(Broken pipe\): [0-9]+ lost, 3 in all'

# A FIFO that nothing reads: a clear message and status 2, at once.
mkfifo "$E2E_DIR/fifo"
status=0
DISPLAY=$full_DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$BASESTATION" --port "trace:$E2E_DIR/fifo" \
  2>"$E2E_DIR/fifo.log" || status=$?
[ "$status" = 2 ] || fail "fifo: status $status"
[ "$(cat "$E2E_DIR/fifo.log")" = "basestation: cannot open trace file $E2E_DIR/fifo: it is a FIFO that nothing reads (start its reader first)" ] \
  || fail "fifo: said '$(cat "$E2E_DIR/fifo.log")'"

echo "port_faults: 3 passed, 0 failed"
