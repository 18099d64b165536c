#!/usr/bin/env bash
# Latency from a key pressed on a client station to its order in the server
# station's port file, on loopback, each station on its own Xvfb (60 Hz).
# Usage: bench/relay_latency.sh [ROUNDS]   (after ./dev test or ./dev bench)
BASESTATION=${BASESTATION:-$(dirname "$0")/../build/bin/basestation}
source "$(dirname "$0")/../tests/e2e/stations.sh"
rounds=${1:-20}

start_paired_stations

now_us() { echo $(( $(date +%s%N) / 1000 )); }
# Waits until FILE is longer than SIZE bytes; the poll itself costs about a
# millisecond. The clock starts when xdotool has sent the key (no --delay).
wait_longer() { while [ "$(stat -c %s "$1")" -le "$2" ]; do :; done; }

latencies=()
for _ in $(seq "$rounds"); do
  size=$(stat -c %s "$server_PORT_FILE")
  keys client keydown --delay 0 Left
  start=$(now_us)
  wait_longer "$server_PORT_FILE" "$size"
  latencies+=($(( $(now_us) - start )))
  keys client keyup Left
  wait_longer "$server_PORT_FILE" $((size + 1))
  sleep 0.$((RANDOM % 5 + 1))
done
printf '%s\n' "${latencies[@]}" | sort -n | awk '
  { v[NR] = $1; sum += $1 }
  END { printf "key down to server port, %d rounds: median %.1f ms, mean %.1f ms, min %.1f ms, max %.1f ms\n",
        NR, v[int((NR + 1) / 2)] / 1000, sum / NR / 1000, v[1] / 1000, v[NR] / 1000 }'
