#!/usr/bin/env bash
# A station's memory under a chat flood: LINES received lines of BYTES bytes
# each (6,000 of 9,999 by default), sent by basestation-msg to a station on
# its own Xvfb. Prints the resident size before, after, and at its peak.
# Usage: bench/memo_flood.sh [LINES [BYTES]]   (after ./dev test or ./dev bench)
BUILD=$(dirname "$0")/../build
BASESTATION=${BASESTATION:-$BUILD/bin/basestation}
MSG=${MSG:-$BUILD/src/msg/basestation-msg}
source "$(dirname "$0")/../tests/e2e/stations.sh"
lines=${1:-6000}
bytes=${2:-9999}

port=$(free_port)
start_station one --listen-port "$port"
pid=$(pgrep -f "trace:$one_PORT_FILE" | head -1)
rss() { awk -v k="$1:" '$1 == k { printf "%.0f", $2 / 1024 }' "/proc/$pid/status"; }
sleep 1
echo "before: $(rss VmRSS) MB"

text=$(head -c "$bytes" /dev/zero | tr '\0' 'x')
batch=()
for _ in $(seq 100); do batch+=("$text"); done
sent=0
while [ "$sent" -lt "$lines" ]; do
  n=$((lines - sent < 100 ? lines - sent : 100))
  "$MSG" send --port "$port" --name flood "${batch[@]:0:$n}" >/dev/null
  sent=$((sent + n))
done
sleep 2
echo "after $lines lines of $bytes bytes: $(rss VmRSS) MB, peak $(rss VmHWM) MB"
