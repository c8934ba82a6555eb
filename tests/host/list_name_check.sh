#!/bin/bash
# A company the list names otherwise than its company information (a copy
# moved and added with F8 under a new name): opened at the terminal by F8,
# from the list and at start-up, one box names both names and the folder and
# points to the company information screen; the top line keeps the company
# information's name. A company whose names agree opens without the box, and
# a headless run is not stopped by it.
#   tests/host/list_name_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" create-company "$work/shop" "Shop X" >"$work/create.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/create.log"; exit 1; }
# the copy moved away: its company information still names Shop X
cp -a "$work/shop" "$work/moved"

# The box of the names, read with its lines joined (its text wraps at any
# space); then Enter closes it.
names_box() {
    local how=$1
    wait_for "Name in the company list" || return
    local text
    text=$(sed 's/^ *x //; s/ *x *$//' <<<"$screen" | tr '\n' ' ' | tr -s ' ')
    for want in "Name in the company list: Shop Z" "Name in the company information: Shop X" \
        "Folder: $work/moved" "Company information screen (141)"; do
        grep -qF "$want" <<<"$text" ||
            { echo "FAILED ($how): the box does not say \"$want\""; echo "$screen"; fail=1; }
    done
    send Enter
    wait_for "!Name in the company list"
}

# the default company, whose names agree: no box
tmux_start "$prog/bwpos"
wait_for "Main Menu"
grep -qF "Name in the company list" <<<"$screen" && { echo "FAILED: a box for names that agree"; fail=1; }
# F8 on the list adds the moved copy as Shop Z
send 110 Enter
wait_for "Open Company"
send F8
wait_for "Company Name"
send "Shop Z" Tab "$work/moved" F10
wait_for "Add it to the company list?"
send Enter
# the row added is highlighted; Enter opens it
wait_for "Shop Z"
wait_for "!Add it to the company list?"
send Enter
names_box "added with F8"
wait_for "Main Menu"
wait_for "Shop X"
# chosen in the list
send 110 Enter
wait_for "Open Company"
wait_for "Shop Z"
# the list starts on the open company's row
send Enter
names_box "chosen in the list"
wait_for "Main Menu"
leave_program
# at start-up
tm kill-server 2>/dev/null
tmux_start "$prog/bwpos" --company "$work/moved"
names_box "at start-up"
wait_for "Main Menu"
leave_program

# headless: no box to answer, no line, the run does its work
"$prog/bwpos" --company "$work/moved" --user "" --password "" 103 >"$work/headless.log" 2>&1 ||
    { echo "FAILED: the headless run over the moved copy"; cat "$work/headless.log"; fail=1; }
grep -q "Name in the company list" "$work/headless.log" &&
    { echo "FAILED: the headless run shows the names"; cat "$work/headless.log"; fail=1; }
[ $fail = 0 ] && echo "list name check passed"
exit $fail
