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
# The sanitizer build, while it runs beside the normal tests (below).
sanitizer_build=""
trap '[ -z "$sanitizer_build" ] || kill -- -"$sanitizer_build" 2>/dev/null || true
  bash scripts/pg_test_server.sh stop "$(pg_dir build)"; bash scripts/pg_test_server.sh stop "$(pg_dir build-asan)"
  if [ -n "$scratch" ]; then rm -rf "$scratch"; fi' EXIT
bash scripts/check_raw_calls.sh
bash scripts/format.sh --check
jobs=${BWPS_JOBS:-$(nproc)}
# A compiler cache, when installed, is keyed on paths below the clone, so
# a clone in another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBWPS_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
# The sanitizer build compiles and links while the normal tests run: many
# of them wait on a terminal rather than compute. It runs at a lower
# priority, so that the tests keep the processors they need, in a session
# of its own, so that a stopped run stops it too; its output is shown once
# it is done, and a failed build fails the run. It builds only what its
# tests need: not the tools nor the installed extras.
mkdir -p build-asan
nice -n 10 setsid bash -c 'cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBWPS_SANITIZE=ON -DBWPS_BENCH=OFF \
    -DBWPS_WERROR=ON >/dev/null &&
  cmake --build build-asan -j"$1" --target bwps_test_targets' sanitizer-build "$jobs" \
  >build-asan/build.log 2>&1 </dev/null &
sanitizer_build=$!
(cd build && TMPDIR="$test_tmp" ctest --output-on-failure -j"$jobs")
built=0
wait "$sanitizer_build" || built=$?
sanitizer_build=""
cat build-asan/build.log
if [ "$built" -ne 0 ]; then
  echo "test: the sanitizer build failed (its output is above and in build-asan/build.log)" >&2
  exit 1
fi
(cd build-asan && TMPDIR="$test_tmp" ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/../scripts/lsan.supp":print_suppressions=0 ctest --output-on-failure -j"$jobs")
