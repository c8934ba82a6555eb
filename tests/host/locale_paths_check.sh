#!/bin/bash
# A folder named on the command line in a Latin-1 locale: create-company
# makes the accented folder "Café" under its UTF-8 name, the one form of
# names on disk and in the company list, so the company opens from the list
# at start-up; a folder already named on disk in the locale's own bytes is
# found as it is.
#   tests/host/locale_paths_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed or no Latin-1 locale can be
# made (localedef and the locale sources).
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
mkdir -p "$work/locale"
localedef -i de_DE -f ISO-8859-1 "$work/locale/de_DE.ISO-8859-1" >/dev/null 2>&1 ||
    { echo "no Latin-1 locale can be made: skipped"; exit 77; }
latin1=$(printf 'Caf\xe9')
utf8=$(printf 'Caf\xc3\xa9')
in_latin1() { LOCPATH=$work/locale LC_ALL=de_DE.ISO-8859-1 "$@"; }

in_latin1 "$prog/bwpos" create-company "$work/$latin1" "Cafe" >"$work/create.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/create.log"; exit 1; }
[ -d "$work/$utf8" ] && [ ! -e "$work/$latin1" ] ||
    { echo "FAILED: the folder is not made under its UTF-8 name"; ls "$work" | od -c | head; fail=1; }
# the same argument opens it headless
in_latin1 "$prog/bwpos" --company "$work/$latin1" --user "" 103 >"$work/open.log" 2>&1 &&
    grep -q 'banner "Cafe"' "$work/open.log" ||
    { echo "FAILED: the company does not open by its folder"; cat "$work/open.log"; fail=1; }
# and from the company list at start-up (the first company made is the
# list's default)
tmux_start /usr/bin/env LOCPATH="$work/locale" LC_ALL=de_DE.ISO-8859-1 "$prog/bwpos"
wait_for "Main Menu"
shows "Company not opened" && { echo "FAILED: the listed folder is not the one made"; fail=1; }
leave_program

# a folder the store made before, named in Latin-1 bytes: a company made
# inside it goes there, not into a new folder of the UTF-8 name
mkdir -p "$work/old/$latin1"
in_latin1 "$prog/bwpos" create-company "$work/old/$latin1/shop" "Old Cafe" >"$work/old.log" 2>&1 ||
    { echo "FAILED: the company in the Latin-1 folder was not made"; cat "$work/old.log"; fail=1; }
[ -d "$work/old/$latin1/shop" ] && [ ! -e "$work/old/$utf8" ] ||
    { echo "FAILED: the folder named in Latin-1 bytes is not found"; ls "$work/old" | od -c | head; fail=1; }
[ $fail = 0 ] && echo "locale paths check passed"
exit $fail
