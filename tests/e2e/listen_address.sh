#!/usr/bin/env bash
# --listen-address: an address that is none of this machine's ends the
# station at start, before its port and its window, with status 2 and one
# line, display or not; a local one is where its message server listens,
# and only there.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

# 192.0.2.0/24 is kept for documentation: no machine has it.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$E2E_DIR" \
  timeout 20 "$BASESTATION" --listen-address 192.0.2.1 --port "trace:$E2E_DIR/absent.port" \
  >"$E2E_DIR/absent.out" 2>"$E2E_DIR/absent.err" || status=$?
[ "$status" -eq 2 ] || fail "not local: exit status $status, expected 2"
[ ! -s "$E2E_DIR/absent.out" ] || fail "not local: printed on standard output: $(cat "$E2E_DIR/absent.out")"
[ "$(cat "$E2E_DIR/absent.err")" = \
  "basestation: cannot listen on --listen-address 192.0.2.1: it is not an address of this machine" ] \
  || fail "not local: standard error is not the one line expected: $(cat "$E2E_DIR/absent.err")"
[ ! -e "$E2E_DIR/absent.port" ] || fail "not local: the port was opened"

# accepts ADDRESS PORT: something takes a connection there.
accepts() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

listen_port=$(free_port)
start_station local --listen-address 127.0.0.2 --listen-port "$listen_port"
within 100 accepts 127.0.0.2 "$listen_port" || fail "the station does not listen on 127.0.0.2"
! accepts 127.0.0.1 "$listen_port" || fail "the station listens on 127.0.0.1 too"

echo "listen_address: 1 passed, 0 failed"
