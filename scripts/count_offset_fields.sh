#!/usr/bin/env bash
# Counts the distinct record-field names in include/bwps/records that are
# still named by their offset (Text58, Data282, Word12, ...): a capitalised
# word followed by two or three digits. With -v it lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
names=$(grep -rhoE '\b[A-Z][a-z]+[0-9]{2,3}\b' include/bwps/records | sort -u)
if [[ "${1:-}" == "-v" ]]; then
    printf '%s\n' "$names"
fi
if [[ -z "$names" ]]; then
    echo 0
else
    printf '%s\n' "$names" | wc -l
fi
