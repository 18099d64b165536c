#!/usr/bin/env bash
# The simulated base's CPU and memory with its window on a private Xvfb
# (xcb): 10 s with the base standing still, then 10 s wandering (moving all
# the time, so the window draws every frame and the pose file has ten lines
# a second). CPU in per cent of one core, from /proc's user and system times.
# Usage: bench/sim_usage.sh [SECONDS]   (after ./dev test or ./dev bench)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
SIM=${SIM:-$here/../build/bin/basestation-sim}
seconds=${1:-10}
source "$here/../tests/support/xvfb.sh"
dir=$(mktemp -d)
start_xvfb DISPLAY
export DISPLAY
sim_pid=""
trap 'exec 3>&- || true; [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; kill "$XVFB_PID" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
mkfifo "$dir/port"
QT_QPA_PLATFORM=xcb "$SIM" --pose "$dir/pose" "$dir/port" 2>/dev/null &
sim_pid=$!
exec 3>"$dir/port"
for _ in $(seq 100); do [ -s "$dir/pose" ] && break; sleep 0.1; done

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$sim_pid/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$sim_pid/status"; }

# measure WHAT: CPU and resident memory over $seconds.
measure() {
  local before after rss peak=0
  before=$(cpu_ticks)
  for _ in $(seq "$seconds"); do
    sleep 1
    rss=$(rss_kib)
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  after=$(cpu_ticks)
  echo "sim_usage: $1 for ${seconds} s: CPU $(awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" \
    'BEGIN { printf "%.1f", 100 * t / hz / s }') % of one core, resident $((rss / 1024)) MiB (peak $((peak / 1024)) MiB)," \
    "$(wc -l <"$dir/pose") pose lines so far"
}

printf '\001' >&3
sleep 1
measure "still"
printf '\003' >&3
measure "wandering"
