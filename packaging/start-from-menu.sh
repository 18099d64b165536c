#!/usr/bin/env bash
# start-from-menu.sh TITLE COMMAND...: run on a display, starts COMMAND as
# the menu entry would, waits for a visible window named exactly TITLE and
# ends the program again. Fails when the program exits first or no such
# window shows within 20 seconds.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 TITLE COMMAND..." >&2; exit 2; }
title=$1; shift
fail() { echo "start-from-menu: FAIL: $*" >&2; exit 1; }

log=$(mktemp)
# A desktop session names no platform plugin: Qt must find xcb by itself.
env -u QT_QPA_PLATFORM "$@" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$log"' EXIT

window=""
deadline=$((SECONDS + 20))
while [ $SECONDS -lt $deadline ]; do
  window=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { wait "$pid" && status=0 || status=$?; fail "$* exited with status $status before its window showed; it printed: $(cat "$log")"; }
  sleep 0.1
done
[ -n "$window" ] || fail "no window named '$title' after 20 s; $* printed: $(cat "$log")"
kill -0 "$pid" 2>/dev/null || fail "$* exited right after its window showed; it printed: $(cat "$log")"
echo "start-from-menu: window $window '$title' shown by $*"
