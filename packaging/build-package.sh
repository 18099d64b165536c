#!/usr/bin/env bash
# build-package.sh BUILD_DIR: makes the Debian package from an already
# configured build folder and prints the package's path on standard output;
# CPack's own messages go to standard error.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
[ -f "$build/CPackConfig.cmake" ] || { echo "build-package: $build has no CPackConfig.cmake; configure it first" >&2; exit 1; }

# A folder of its own, emptied first, so the one .deb in it is this run's.
out="$build/package"
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >&2

shopt -s nullglob
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "build-package: expected one .deb in $out, found ${#debs[@]}" >&2; exit 1; }
echo "${debs[0]}"
