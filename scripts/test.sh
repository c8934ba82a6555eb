#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer. Warnings
# stop both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# CTest starts a throwaway PostgreSQL server for the server-store tests and
# stops it after them; should the run itself be stopped, it is stopped here.
pg_dir() { printf '/tmp/bwps-pgtest-%s' "$(printf %s "$PWD/$1" | md5sum | cut -c1-12)"; }
# The tests make their companies in scratch folders below TMPDIR, and their
# stores sync on every commit: on a memory file system, where the machine
# has one, those syncs cost nothing. Elsewhere the default stays.
scratch=""
test_tmp=${TMPDIR:-/tmp}
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/bwXXXXXX) || scratch=""
  # open to every user, as /tmp is: the tests of files another user may not
  # write run their program as that user
  [ -z "$scratch" ] || chmod 1777 "$scratch"
  test_tmp=${scratch:-$test_tmp}
fi
trap 'bash scripts/pg_test_server.sh stop "$(pg_dir build)"; bash scripts/pg_test_server.sh stop "$(pg_dir build-asan)"; if [ -n "$scratch" ]; then rm -rf "$scratch"; fi' EXIT
bash scripts/check_raw_calls.sh
bash scripts/format.sh --check
jobs=${BWPS_JOBS:-$(nproc)}
# A compiler cache, when installed, is keyed on paths below the clone, so
# a clone in another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBWPS_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && TMPDIR="$test_tmp" ctest --output-on-failure -j"$jobs")
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBWPS_SANITIZE=ON -DBWPS_BENCH=OFF -DBWPS_WERROR=ON >/dev/null
# only what its tests need: not the tools nor the installed extras
cmake --build build-asan -j"$jobs" --target bwps_test_targets
(cd build-asan && TMPDIR="$test_tmp" ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/../scripts/lsan.supp":print_suppressions=0 ctest --output-on-failure -j"$jobs")
