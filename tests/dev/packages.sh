#!/usr/bin/env bash
# packages.sh DEV: every name in the package list of the `dev` script DEV is
# a real Debian package, installed or installable here. A virtual name (one
# that only another package provides) or a misspelt one is never listed by
# dpkg as installed, so `dev` would ask for it on every run and a user
# without root could never get past the set-up. And once everything is
# installed, `dev` runs no apt-get at all.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DEV" >&2; exit 2; }
dev=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mapfile -t names < <("$dev" packages)
[ ${#names[@]} -gt 0 ] || fail "$dev packages lists no package"
duplicates=$(printf '%s\n' "${names[@]}" | sort | uniq -d)
[ -z "$duplicates" ] || fail "listed twice: $duplicates"

missing=0
for name in "${names[@]}"; do
  if dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null | grep -qx installed; then
    continue
  fi
  missing=$((missing + 1))
  # Not installed: apt must hold a package of exactly that name, with a
  # version it can install.
  apt-cache show --no-all-versions "$name" 2>/dev/null | grep -qx "Package: $name" \
    || { fail "$name is no package apt knows (virtual, misspelt or of another release)"; continue; }
  apt-cache policy "$name" | grep -q 'Candidate: (none)' && fail "$name has no version apt can install"
done

# With nothing missing, the set-up must not touch apt: an apt-get that fails
# stands first on the PATH.
if [ "$missing" -eq 0 ]; then
  fake=$(mktemp -d)
  trap 'rm -rf "$fake"' EXIT
  printf '#!/bin/sh\necho "apt-get $*" >&2\nexit 1\n' >"$fake/apt-get"
  chmod +x "$fake/apt-get"
  output=$(PATH="$fake:$PATH" "$dev" setup 2>&1) || fail "$dev setup failed with everything installed: $output"
  [ -z "$output" ] || fail "$dev setup printed with everything installed: $output"
fi

[ "$failures" -eq 0 ] || exit 1
echo "packages: 1 passed, 0 failed"
