#!/usr/bin/env bash
# The journal of real stations: a session driven end to end, whose journal
# read back gives exactly the bytes of the trace port, with their causes; a
# station killed mid-hold; a journal that cannot be written.
BASESTATION=$1
source "$(dirname "$0")/stations.sh"

# port_codes JOURNAL: the bytes the journal says reached the port, folds
# expanded, as port_bytes prints a trace.
port_codes() {
  python3 - "$1" <<'EOF'
import json, sys
codes = []
for line in open(sys.argv[1], encoding="utf-8"):
    entry = json.loads(line)
    if entry["kind"] == "port" and entry["result"] == "written":
        codes += [str(entry["code"])] * entry.get("count", 1)
print(" ".join(codes))
EOF
}

# lines JOURNAL KIND [KEY=VALUE...]: the journal's lines of KIND whose fields
# hold those values, one "code cause peer nickname text" a line.
lines() {
  python3 - "$@" <<'EOF'
import json, sys
path, kind, *wanted = sys.argv[1:]
wanted = dict(w.split("=", 1) for w in wanted)
for line in open(path, encoding="utf-8"):
    entry = json.loads(line)
    if entry["kind"] == kind and all(str(entry.get(k)) == v for k, v in wanted.items()):
        print(entry.get("code", ""), entry.get("cause", ""), entry.get("peer", entry.get("server", "")),
              entry.get("nickname", ""), entry.get("text", ""))
EOF
}

journal_matches_trace() { [ "$(port_codes "$1")" = "$(port_bytes "$2")" ]; }
expect_journal_matches_trace() {
  within 20 journal_matches_trace "$1" "$2" \
    || fail "journal $1 gives '$(port_codes "$1")', the trace holds '$(port_bytes "$2")'"
}

# A session: the server serves; the client connects, steers with the
# buttons and the keyboard, then drives the server's base and chats.
SERVER_LISTEN_PORT=$(free_port)
start_station server --listen-port "$SERVER_LISTEN_PORT" --journal "$E2E_DIR/server.jsonl"
start_station client --listen-port "$(free_port)" --server-port "$SERVER_LISTEN_PORT" \
  --journal "$E2E_DIR/client.jsonl"
click server Connexion Reseau Serveur
click client Connexion Haut Stop Clavier
keys client keydown Left sleep 1 keyup Left
sleep 0.3
click client Reseau Client
keys client keydown Left sleep 0.5 keyup Left
sleep 0.3
click client Msg
keys client type --delay 120 "bonjour"
keys client keydown Return sleep 0.1 keyup Return
sleep 0.5
click client DXDraw Deconnexion Quitter
expect_exit client
click server Deconnexion Quitter
expect_exit server

for name in client server; do
  expect_journal_matches_trace "$E2E_DIR/$name.jsonl" "$E2E_DIR/$name.port"
done
echo "journal: the session's journals match their traces ($(wc -l <"$E2E_DIR/client.jsonl") and $(wc -l <"$E2E_DIR/server.jsonl") lines)"

causes=$(lines "$E2E_DIR/client.jsonl" port | awk '{print $2}' | uniq | tr '\n' ' ')
[ "$causes" = "activation button tick keyboard tick button " ] || fail "client's causes: $causes"
[ -n "$(lines "$E2E_DIR/client.jsonl" relay code=7 cause=keyboard result=acknowledged \
  server="127.0.0.1:$SERVER_LISTEN_PORT")" ] || fail "the client's journal has no relayed 7"
relayed=$(lines "$E2E_DIR/server.jsonl" port cause=relayed)
[ -n "$relayed" ] || fail "the server's journal names no relayed order"
while read -r _ _ peer nickname _; do
  [ "$peer $nickname" = "127.0.0.1 Tarvel_" ] || fail "a relayed order from '$peer $nickname'"
done <<<"$relayed"
[ -n "$(lines "$E2E_DIR/client.jsonl" chat direction=sent text=bonjour)" ] || fail "no sent chat line"
[ -n "$(lines "$E2E_DIR/server.jsonl" chat direction=received nickname=Tarvel_ text=bonjour)" ] \
  || fail "no received chat line"
echo "journal: causes $causes; relayed orders from 127.0.0.1 (Tarvel_); the chat line both ways"

# The orders in the order they changed: a killed station's last fold of
# repeats may not have reached its journal, but every change of order has.
changes() { tr ' ' '\n' | uniq | tr '\n' ' '; }
changes_match() { [ "$(port_codes "$1" | changes)" = "$(port_bytes "$2" | changes)" ]; }
expect_changes_match() {
  changes_match "$1" "$2" || fail "journal $1 gives '$(port_codes "$1")', the trace holds '$(port_bytes "$2")'"
}

# killed NAME OPTIONS...: a station steering with Left held, killed with
# SIGKILL (its guard, if any, is left); prints its journal's last port line.
killed() {
  local name=$1; shift
  start_station "$name" --journal "$E2E_DIR/$name.jsonl" "$@"
  click "$name" Connexion Clavier
  hold_key "$name" Left
  wait_for_code "$E2E_DIR/$name.port" 7
  sleep 0.5
  local pid_var="${name}_PID"
  kill -KILL "${!pid_var}"
  release_key "$name" Left
  sleep 1
  lines "$E2E_DIR/$name.jsonl" port | tail -1
}
last=$(killed plain)
[ "$(awk '{print $1, $2}' <<<"$last")" = "7 keyboard" ] || fail "killed mid-hold, the journal ends with '$last'"
expect_changes_match "$E2E_DIR/plain.jsonl" "$E2E_DIR/plain.port"
last=$(killed guarded --safe-stop)
[ "$(awk '{print $1, $2}' <<<"$last")" = "9 stop-guard" ] || fail "with the guard, the journal ends with '$last'"
expect_changes_match "$E2E_DIR/guarded.jsonl" "$E2E_DIR/guarded.port"
echo "journal: killed mid-hold, the journal ends with the held 7; with --safe-stop, with the guard's stop"

# A journal that cannot be written: said once, and the station drives on.
start_on_display full "$E2E_DIR/full.port" --port "trace:$E2E_DIR/full.port" --journal /dev/full
click full Connexion Haut Stop
expect_port "$E2E_DIR/full.port" "0 1 5 9"
said=$(grep -c "the journal loses lines" "$E2E_DIR/full.log" || true)
[ "$said" = 1 ] || fail "a full journal was said $said times on standard error"
title=$(DISPLAY=$full_DISPLAY xdotool getwindowname "$full_WINDOW")
[[ "$title" == *"JOURNAL EN PANNE (No space left on device)"* ]] || fail "title '$title'"
echo "journal: on /dev/full, said once on standard error and in the title; the port got 0 1 5 9"
echo "journal: 1 passed, 0 failed"
