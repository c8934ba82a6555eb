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
# Each build's tests run with their output kept in <build>/ctest.log, so
# that the closing note can name the slowest of them: a test that comes
# near its time limit shows before it reaches it. The note ends with the
# closing lines of the last tests run, as ctest wrote them.
run_tests() {
  local build=$1 status=0
  shift
  (cd "$build" && env TMPDIR="$test_tmp" "$@" ctest --output-on-failure -j"$jobs") 2>&1 |
    tee "$build/ctest.log" || status=$?
  return "$status"
}
slowest() {
  [ -f "$1/ctest.log" ] || return 0
  echo "test: $1's tests took $(sed -n 's/^Total Test time (real) = *//p' "$1/ctest.log" | tail -1); the slowest ten:"
  awk '/ Test +#[0-9]+: / && $NF == "sec" { name = $0; sub(/.* Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
         printf "%9.1f s  %s\n", $(NF - 1), name }' "$1/ctest.log" | sort -rn | sed -n '1,10p'
  # (sed reads all that sort writes: head would leave it a broken pipe,
  # which pipefail takes for a failure)
}
closing_note() {
  local last=$1
  echo
  slowest build
  slowest build-asan
  # ctest's own closing lines: the count passed, the failed tests, the time
  echo
  sed -n '/tests passed, .* tests failed out of /,$p' "$last/ctest.log"
}
rm -f build/ctest.log build-asan/ctest.log
if ! run_tests build; then
  closing_note build
  exit 1
fi
built=0
wait "$sanitizer_build" || built=$?
sanitizer_build=""
cat build-asan/build.log
if [ "$built" -ne 0 ]; then
  echo "test: the sanitizer build failed (its output is above and in build-asan/build.log)" >&2
  exit 1
fi
status=0
run_tests build-asan ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 || status=$?
closing_note build-asan
exit "$status"
