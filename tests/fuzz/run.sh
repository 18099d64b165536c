#!/usr/bin/env bash
# Fuzzes the server's message reading for a bounded time, starting from the
# committed corpus. Installs nothing: clang and libFuzzer (Debian's clang and
# libclang-rt-14-dev) must be there. Fails on any crash, leak or time-out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${FUZZ_BUILD:-$here/../../build-fuzz}
seconds=${FUZZ_SECONDS:-60}

[ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build"

# New inputs go to a scratch copy; the committed corpus stays as it is.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/corpus/* "$work"/

# max_len: two fields of 9999 bytes with their counts, and room beyond.
cd "$build"
./fuzz_message_reader "$work" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
  -max_len=20100 -print_final_stats=1 -artifact_prefix="$build/"
