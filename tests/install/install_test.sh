#!/usr/bin/env bash
# The installed package as a packager and another project use it: the
# build installed into a scratch prefix (nothing is built again), the
# installed bwpos's --version and demo, and a small program of another
# project built against the installed headers and libraries, once with
# find_package(bwps) and once with pkg-config, run on the demo company.
#   install_test.sh BUILD-FOLDER OUTSIDE-PROGRAM.cpp LIBDIR VERSION
set -euo pipefail
build=$1 outside=$2 libdir=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "the install failed"; }
program=$prefix/$libdir/bwpos
for f in bwpos bwpos-authorizer libbwpsbase.so.1 librecman.so.1 RAZAVUR/BPOSKEY.DB ROVAZERI/WBWPOCOL.DB; do
  [ -e "$program/$f" ] || fail "$program/$f is not installed"
done
for f in include/bwpos/bwps/table.h include/bwpos/bwps/message_names.h include/bwpos/bwps/version.h \
         include/bwpos/recman.h include/bwpos/text_encoding.h \
         "$libdir/cmake/bwps/bwpsConfig.cmake" "$libdir/pkgconfig/bwpsbase.pc" \
         share/man/man1/bwpos.1; do
  [ -e "$prefix/$f" ] || fail "$prefix/$f is not installed"
done
# the manual names the program folder as this build installs it
grep -q "/$libdir/bwpos/" "$prefix/share/man/man1/bwpos.1" || fail "the manual does not name <prefix>/$libdir/bwpos"
! grep -q "<prefix>" "$prefix/share/man/man1/bwpos.1" || fail "the manual names <prefix>"
[ ! -e "$program/RAZAVUR/BPOSCID.DB" ] || fail "the build's company list was installed"
[ ! -e "$prefix/include/bwpos/bwps/testing.h" ] || fail "the test resets were installed"

[ "$("$prefix/bin/bwpos" --version)" = "bwpos $version" ] || fail "bwpos --version does not say $version"
"$prefix/bin/bwpos" demo "$work/demo" >"$work/demo.log" 2>&1 || { tail -20 "$work/demo.log"; fail "the installed bwpos demo failed"; }
grep -q "Trial Balance" "$work/demo.log" || fail "the installed demo printed no books"

mkdir "$work/outside"
cp "$outside" "$work/outside/main.cpp"
cat >"$work/outside/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(outside LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(bwps 1 REQUIRED)
add_executable(outside main.cpp)
target_link_libraries(outside PRIVATE bwps::bwpsbase bwps::recman)
PROJECT
cmake -S "$work/outside" -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "find_package(bwps) failed"; }
cmake --build "$work/with-cmake" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the outside program did not build with find_package"; }
[ "$("$work/with-cmake/outside" "$work/demo")" = "first tender: AMEX" ] || fail "the outside program (find_package) did not read the company"

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion bwpsbase)" = "$version" ] || fail "pkg-config does not know bwpsbase $version"
# shellcheck disable=SC2046
c++ -std=c++20 -o "$work/with-pkg-config" "$outside" $(pkg-config --cflags --libs bwpsbase) \
  || fail "the outside program did not build with pkg-config"
[ "$("$work/with-pkg-config" "$work/demo")" = "first tender: AMEX" ] || fail "the outside program (pkg-config) did not read the company"
echo "install test: the installed package builds and runs an outside program"
