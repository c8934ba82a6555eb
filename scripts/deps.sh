#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing: the
# packages the program runs on and those its build and tests need besides.
#   deps.sh              installs what is missing of both lists
#   deps.sh --run-time   prints the run-time list, one package a line (what
#                        a package of bwpos depends on)
set -euo pipefail
# What the installed program and its libraries load (the libraries each
# links, and the font the report engine draws with).
runtime=(libc6 libgcc-s1 libstdc++6 libsqlite3-0 libpq5 libncursesw6 libtinfo6 libarchive13 libzip4
         zlib1g libxlsxwriter4 libcairo2 libpango-1.0-0 libpangocairo-1.0-0 libglib2.0-0 fonts-dejavu-core)
build=(cmake g++ make pkg-config libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev
       libarchive-dev libxlsxwriter-dev libcairo2-dev libpango1.0-dev libzip-dev zlib1g-dev python3-openpyxl
       poppler-utils libpq-dev postgresql clang-format tmux ccache lld)
if [ "${1:-}" = "--run-time" ]; then
  printf '%s\n' "${runtime[@]}"
  exit 0
fi
missing=()
for p in "${runtime[@]}" "${build[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
