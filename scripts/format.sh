#!/usr/bin/env bash
# Keeps the C and C++ sources in the house style of .clang-format.
#   scripts/format.sh          rewrites every tracked source in place
#   scripts/format.sh --check  lists the sources that differ and fails
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 2; }
mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
[ "${#files[@]}" -gt 0 ] || exit 0
if [ "${1:-}" = "--check" ]; then
    # clang-format names each file that differs in its warnings.
    report=$(printf '%s\0' "${files[@]}" |
        xargs -0 -P"$(nproc)" -n40 clang-format --dry-run -Werror 2>&1 >/dev/null || true)
    bad=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
    if [ -n "$bad" ]; then
        printf 'format: %s differs from .clang-format\n' $bad >&2
        echo "format: run scripts/format.sh to rewrite them" >&2
        exit 1
    fi
    if [ -n "$report" ]; then
        printf '%s\n' "$report" >&2
        exit 1
    fi
    exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n20 clang-format -i
