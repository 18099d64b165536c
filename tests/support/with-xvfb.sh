#!/usr/bin/env bash
# Runs "$@" with DISPLAY set to a fresh Xvfb of its own, and stops that
# server afterwards.
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"
start_xvfb DISPLAY
export DISPLAY
trap 'kill $XVFB_PID 2>/dev/null || true; wait $XVFB_PID 2>/dev/null || true' EXIT
"$@"
