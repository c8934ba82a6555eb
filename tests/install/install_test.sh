#!/usr/bin/env bash
# The installed package as a packager and another project use it: the
# build installed into a scratch prefix (nothing is built again) and, as a
# package is staged, under DESTDIR; the installed bwpos's --version and
# demo; a small program of another project built against the installed
# headers and libraries, once with find_package(bwps) (naming no C++
# standard: the target gives its least) and once with pkg-config (passing
# -std=c++20, which pkg-config cannot give), run on the demo
# company; and every installed header compiled alone with find_package, and
# all of them with pkg-config's flags.
#   install_test.sh BUILD-FOLDER OUTSIDE-PROGRAM.cpp LIBDIR VERSION
set -euo pipefail
build=$1 outside=$2 libdir=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "install test: $*" >&2; exit 1; }

# A run of the build's own program leaves station and drawer files in the
# build's base folders; the install takes the base folders as the build
# made them all the same (the builder's own output, written afresh here).
# (a name of this run's own: the build's company list keeps earlier runs')
"$build/bin/bwpos" create-company "$work/ran" "Ran $$" >"$work/ran.log" 2>&1 || { cat "$work/ran.log"; fail "bwpos create-company failed in the build"; }
"$build/bin/bwpos" files --company "$work/ran" >>"$work/ran.log" 2>&1 || { cat "$work/ran.log"; fail "bwpos files failed in the build"; }
"$build/bin/bwps-basefiles" "$work/fresh" >"$work/fresh.log" 2>&1 || { cat "$work/fresh.log"; fail "the base files could not be written afresh"; }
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
# the manual names the program folder under the prefix installed to, not
# the one the build was configured with
grep -q "^\.I $prefix/$libdir/bwpos/\$" "$prefix/share/man/man1/bwpos.1" || fail "the manual does not name $prefix/$libdir/bwpos"
! grep -q "<prefix>\|/usr/local/" "$prefix/share/man/man1/bwpos.1" || fail "the manual names another prefix"
# its ENVIRONMENT names every variable the program reads
sed -n '/^\.SH ENVIRONMENT/,/^\.SH FILES/p' "$prefix/share/man/man1/bwpos.1" >"$work/environment.txt"
for v in BWPOS_PASSWORD BWPOS_CARD TMPDIR TERM HOME LANG LC_ALL LC_CTYPE; do
  grep -q "\b$v\b" "$work/environment.txt" || fail "the manual's ENVIRONMENT does not name $v"
done
# staged under DESTDIR, it names the prefix alone
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /opt/bwpos-staged >"$work/stage.log" || { cat "$work/stage.log"; fail "the install under DESTDIR failed"; }
staged=$stage/opt/bwpos-staged/share/man/man1/bwpos.1
[ -e "$staged" ] || fail "$staged is not installed"
grep -q "^\.I /opt/bwpos-staged/$libdir/bwpos/\$" "$staged" || fail "the staged manual does not name /opt/bwpos-staged/$libdir/bwpos"
! grep -q "$stage" "$staged" || fail "the staged manual names DESTDIR"
rm -rf "$stage"
[ ! -e "$program/RAZAVUR/BPOSCID.DB" ] || fail "the build's company list was installed"
for f in BPOSSTN.DB BPOSDRWR.DB; do
  [ ! -e "$program/RAZAVUR/$f" ] || fail "the build's $f was installed"
done
diff <(cd "$work/fresh" && find RAZAVUR ROVAZERI -type f | sort) \
     <(cd "$program" && find RAZAVUR ROVAZERI -type f | sort) >"$work/base.diff" \
  || { cat "$work/base.diff"; fail "the installed base folders are not the ones the build makes"; }
# written twice from the same tables (by the build, and here), each base
# file has the same bytes: a packager checks a build by them
while read -r f; do
  cmp -s "$work/fresh/$f" "$program/$f" || fail "$f differs between two writings of the same tables"
done < <(cd "$work/fresh" && find RAZAVUR ROVAZERI -type f | sort)
[ ! -e "$prefix/include/bwpos/bwps/testing.h" ] || fail "the test resets were installed"

[ "$("$prefix/bin/bwpos" --version)" = "bwpos $version" ] || fail "bwpos --version does not say $version"
"$prefix/bin/bwpos" demo "$work/demo" >"$work/demo.log" 2>&1 || { tail -20 "$work/demo.log"; fail "the installed bwpos demo failed"; }
grep -q "Trial Balance" "$work/demo.log" || fail "the installed demo printed no books"

mkdir "$work/outside"
cp "$outside" "$work/outside/main.cpp"
# every installed header on its own, in a file of its own
mkdir "$work/outside/headers"
(cd "$prefix/include/bwpos" && find . -name '*.h' | sed 's|^\./||' | sort) >"$work/headers.txt"
[ "$(wc -l <"$work/headers.txt")" -gt 100 ] || fail "too few headers were installed"
n=0
while read -r h; do
  n=$((n + 1))
  printf '#include <%s>\n' "$h" >"$work/outside/headers/h$n.cpp"
done <"$work/headers.txt"
# The project names no C++ standard: the package gives it.
cat >"$work/outside/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(outside LANGUAGES CXX)
find_package(bwps 1 REQUIRED)
add_executable(outside main.cpp)
target_link_libraries(outside PRIVATE bwps::bwpsbase bwps::recman)
file(GLOB headers ${CMAKE_SOURCE_DIR}/headers/*.cpp)
add_library(each_header_alone OBJECT ${headers})
target_link_libraries(each_header_alone PRIVATE bwps::bwpsbase)
PROJECT
# (each header a compile of its own: as many side by side as there are
# processors)
cmake -S "$work/outside" -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "find_package(bwps) failed"; }
cmake --build "$work/with-cmake" -j"$(nproc)" >"$work/build.log" 2>&1 || { grep -B2 -A8 "error" "$work/build.log" | head -60; fail "the outside program or a header alone did not build with find_package"; }
[ "$("$work/with-cmake/outside" "$work/demo")" = "first tender: AMEX" ] || fail "the outside program (find_package) did not read the company"

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion bwpsbase)" = "$version" ] || fail "pkg-config does not know bwpsbase $version"
# pkg-config gives no standard (it cannot name a least one): the program
# passes its own, and a later one than C++20 stays its choice
! pkg-config --cflags bwpsbase | grep -q -- "-std=" || fail "bwpsbase.pc names a C++ standard"
# shellcheck disable=SC2046
echo 'static_assert(__cplusplus > 202002L, "C++23 was asked for");' |
  c++ -std=c++23 $(pkg-config --cflags bwpsbase) -x c++ -fsyntax-only - \
  || fail "pkg-config's flags lower the standard a program asks for"
# shellcheck disable=SC2046
c++ -std=c++20 -o "$work/with-pkg-config" "$outside" $(pkg-config --cflags --libs bwpsbase) \
  || fail "the outside program did not build with pkg-config"
# every header with the flags pkg-config gives (each alone is built above)
sed 's|.*|#include <&>|' "$work/headers.txt" >"$work/all_headers.cpp"
# shellcheck disable=SC2046
c++ -std=c++20 $(pkg-config --cflags bwpsbase) -fsyntax-only "$work/all_headers.cpp" >"$work/headers.log" 2>&1 \
  || { head -40 "$work/headers.log"; fail "the installed headers do not compile with pkg-config's flags"; }
[ "$("$work/with-pkg-config" "$work/demo")" = "first tender: AMEX" ] || fail "the outside program (pkg-config) did not read the company"
echo "install test: the installed package builds and runs an outside program; its $n headers compile alone"
