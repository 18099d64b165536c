#!/usr/bin/env bash
# check-pages-in-tree.sh PAGE...: each manual page of the source tree reads
# as it stands (man -l): no warning from man, and no placeholder of the
# build's left in the text.
set -euo pipefail
failures=0
for page; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "FAIL: $page renders with warnings: $warnings" >&2; failures=$((failures + 1)); }
  placeholders=$(MANWIDTH=80 man -l "$page" 2>/dev/null | { grep -oE '@[A-Z_]{3,}@?' || true; } | sort -u | tr '\n' ' ')
  [ -z "$placeholders" ] || { echo "FAIL: $page shows $placeholders" >&2; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || exit 1
echo "manual pages: $# read as they stand"
