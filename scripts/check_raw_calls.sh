#!/usr/bin/env bash
# Stored records are reached through the table layer (include/bwps/table.h):
# direct record-manager calls (Btr...) belong to platform/recman and the
# table layer itself. This check counts them everywhere else and fails when
# a file has more than scripts/raw_calls.txt allows (a new file with raw
# calls, or more calls in a listed one). When a file loses raw calls, lower
# its line (or remove it) with:  scripts/check_raw_calls.sh --write
set -euo pipefail
cd "$(dirname "$0")/.."
baseline=scripts/raw_calls.txt
# One grep over every file: each call is a "path:call" line, counted per
# path in the order git lists the files.
count() {
  git ls-files -z '*.cpp' '*.h' |
    grep -zvE '^(platform/recman/|include/bwps/table\.h$|tests/|bench/)' |
    { xargs -0 -r grep -oHE '\bBtr[A-Z][A-Za-z0-9]*[[:space:]]*\(' -- || true; } |
    awk '{ sub(/:[^:]*$/, ""); if (!($0 in n)) order[++k] = $0; n[$0]++ }
         END { for (i = 1; i <= k; i++) print n[order[i]], order[i] }'
}
if [ "${1:-}" = "--write" ]; then
  { echo "# Raw record-manager calls allowed per file (count path); only ever lowered."; count; } >"$baseline"
  exit 0
fi
now=$(mktemp); trap 'rm -f "$now"' EXIT
count >"$now"
status=0
while read -r n f; do
  allowed=$(awk -v f="$f" '$2 == f { print $1 }' "$baseline")
  if [ -z "$allowed" ]; then
    echo "raw record-manager calls: $f has $n; reach its records through bwps::Table"; status=1
  elif [ "$n" -gt "$allowed" ]; then
    echo "raw record-manager calls: $f has $n, at most $allowed allowed; reach its records through bwps::Table"; status=1
  fi
done <"$now"
total=$(awk '{ s += $1 } END { print s + 0 }' "$now")
echo "raw record-manager calls outside the table layer: $total"
# Raw handles in public signatures: the same gate's other half.
bash scripts/check_raw_handles.sh || status=1
exit $status
