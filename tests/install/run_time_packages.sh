#!/usr/bin/env bash
# The run-time packages a packager is given (scripts/deps.sh --run-time, and
# the same list in the README) against what the built program folder loads:
# every library the programs and libraries link directly comes from a
# package of the list, and every package of the list is in the README.
#   run_time_packages.sh PROGRAM-FOLDER DEPS.SH README.md
set -euo pipefail
program=$1 deps=$2 readme=$3
fail() { echo "run-time packages: $*" >&2; exit 1; }
command -v dpkg >/dev/null && command -v objdump >/dev/null || { echo "no dpkg or objdump here"; exit 77; }

mapfile -t listed < <(bash "$deps" --run-time)
[ ${#listed[@]} -gt 0 ] || fail "deps.sh --run-time lists no package"
in_list() { local p; for p in "${listed[@]}"; do [ "$p" = "$1" ] && return 0; done; return 1; }

# the libraries linked directly, less those the build makes
own=" $(cd "$program" && ls -- *.so* 2>/dev/null | tr '\n' ' ') "
needed=$(for f in "$program"/bwpos "$program"/bwpos-authorizer "$program"/*.so*; do
  [ -f "$f" ] && objdump -p "$f" | awk '/NEEDED/ {print $2}'
done | sort -u)
unlisted=()
for lib in $needed; do
  case "$own" in *" $lib "*) continue ;; esac
  path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found {print $NF; found = 1}')
  [ -n "$path" ] || fail "$lib is not found by ldconfig"
  pkg=$(dpkg -S "$path" "/usr${path#/usr}" 2>/dev/null | awk -F: 'NR == 1 {print $1}') || true
  [ -n "$pkg" ] || fail "no package holds $path ($lib)"
  in_list "$pkg" || unlisted+=("$pkg ($lib)")
done
[ ${#unlisted[@]} -eq 0 ] || fail "not in the run-time list: ${unlisted[*]}"
# the font the report engine draws with
font=$(fc-match -f '%{file}' "DejaVu Sans Mono" 2>/dev/null || true)
if [ -n "$font" ]; then
  pkg=$(dpkg -S "$font" 2>/dev/null | awk -F: 'NR == 1 {print $1}') || true
  [ -z "$pkg" ] || in_list "$pkg" || fail "the font's package $pkg is not in the run-time list"
fi
for p in "${listed[@]}"; do
  grep -q "\`$p\`" "$readme" || fail "the README does not give $p"
done
echo "run-time packages: ${#listed[@]} listed, every library the program links among them"
