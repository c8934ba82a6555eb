#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing: the
# packages the program runs on and those its build and tests need besides.
#   deps.sh              installs what is missing of all three lists
#   deps.sh --demo       installs what the program's build and the demo use
#                        (no test tools, no PostgreSQL server)
#   deps.sh --run-time   prints the run-time list, one package a line (what
#                        a package of bwpos depends on)
set -euo pipefail
# What the installed program and its libraries load (the libraries each
# links, and the font the report engine draws with).
runtime=(libc6 libgcc-s1 libstdc++6 libsqlite3-0 libpq5 libncursesw6 libtinfo6 libarchive13 libzip4
         zlib1g libxlsxwriter4 libcairo2 libpango-1.0-0 libpangocairo-1.0-0 libglib2.0-0 fonts-dejavu-core)
# What the build configures and compiles with (the test framework too: the
# build folder is configured with the tests).
build=(cmake g++ make pkg-config libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev
       libarchive-dev libxlsxwriter-dev libcairo2-dev libpango1.0-dev libzip-dev zlib1g-dev libpq-dev
       ccache lld)
# What only the tests and the format check run: the readers of the outputs,
# the throwaway PostgreSQL server, the terminal of the screen checks.
tests=(python3-openpyxl poppler-utils postgresql clang-format tmux)
case "${1:-}" in
  --run-time) printf '%s\n' "${runtime[@]}"; exit 0 ;;
  --demo) tests=() ;;
esac
missing=()
for p in "${runtime[@]}" "${build[@]}" "${tests[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
