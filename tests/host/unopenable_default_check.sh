#!/bin/bash
# A station whose default company cannot be opened: a box names the company,
# its folder and why, and the company list is offered, where another company
# is opened. bwpos --company DIR with no command opens the terminal on DIR.
#   tests/host/unopenable_default_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
for company in "shop:Shop X" "good:Good Y"; do
    "$prog/bwpos" create-company "$work/${company%%:*}" "${company#*:}" >"$work/create.log" 2>&1 ||
        { echo "the company was not made"; cat "$work/create.log"; exit 1; }
done
# the first company made is the default one; its general file is damaged
head -c 100 /dev/urandom >"$work/shop/BPOSGNRL.DB"

# The record manager's box names the file, once; then the box of the
# company not opened.
one_file_box() {
    wait_for "BPOSGNRL.DB" || return
    send Enter
    wait_either "[Company not opened]" "BPOSGNRL.DB" 100
    [ $shown = 2 ] && { echo "FAILED ($1): the record manager's box is shown twice"; echo "$screen"; fail=1; send Enter; }
    wait_for "[Company not opened]"
}

for start in "$prog/bwpos" "$prog/bwpos --company $work/shop"; do
    tm kill-server 2>/dev/null
    tmux_start $start
    one_file_box "$start"
    # the box's lines joined: its text wraps at any space
    sed 's/^ *x //; s/ *x *$//' <<<"$screen" | tr '\n' ' ' | tr -s ' ' |
        grep -qF "The company \"Shop X\" in $work/shop cannot be opened: its data files are damaged" ||
        { echo "FAILED ($start): the box does not name the company and its folder"; echo "$screen"; fail=1; }
    grep -q "incomplete or of an unknown version" <<<"$screen" &&
        { echo "FAILED ($start): the old line is shown"; fail=1; }
    send Enter
    wait_for "Open Company"
    wait_for "Good Y"
    # the list starts on its first row: Good Y
    send Enter
    wait_for "Main Menu"
    wait_for "Good Y"
    leave_program
done

# Esc on the list offered leaves the program with no other box: exit 5,
# no company chosen
for start in "$prog/bwpos" "$prog/bwpos --company $work/shop"; do
    tm kill-server 2>/dev/null
    tmux_start $start
    one_file_box "$start"
    send Enter
    wait_for "Open Company"
    send Escape
    wait_either "DEMO-ENDED" "BPOSGNRL.DB" 100
    [ $shown = 1 ] || { echo "FAILED ($start): Esc on the list does not leave the program"; echo "$screen"; fail=1; }
    wait_for "DEMO-ENDED 5"
    grep -qF "no company was opened" <<<"$screen" ||
        { echo "FAILED ($start): no line says that no company was opened"; echo "$screen"; fail=1; }
done

# a company named on the command line that opens: straight to its menu
tm kill-server 2>/dev/null
tmux_start "$prog/bwpos" --company "$work/good"
wait_for "Main Menu"
wait_for "Good Y"
leave_program
# A default company whose folder this user may not read: the box says so,
# naming the folder and this user, never that the folder holds no company
# nor that a backup be restored over it (run as nobody, from root)
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
    # the list made afresh, the root's company the default
    rm -f "$prog/RAZAVUR/BPOSCID.DB"
    "$prog/bwpos" create-company "$work/forbidden" "Locked Z" >"$work/create.log" 2>&1 ||
        { echo "the company was not made"; cat "$work/create.log"; exit 1; }
    chmod 755 "$work" && chmod -R a+rwX "$prog" && chmod 700 "$work/forbidden" ||
        { echo "the folders were not set up"; exit 1; }
    tm kill-server 2>/dev/null
    tmux_start "$(command -v setpriv)" --reuid=65534 --regid=65534 --clear-groups "$prog/bwpos"
    wait_for "[Company not opened]"
    box=$(sed 's/^ *x //; s/ *x *$//' <<<"$screen" | tr '\n' ' ' | tr -s ' ')
    grep -qF "this user (nobody) may not read the folder $work/forbidden" <<<"$box" ||
        { echo "FAILED: the box does not say this user may not read the folder"; echo "$screen"; fail=1; }
    grep -qF -e "holds no company" -e "restored over this one" <<<"$box" &&
        { echo "FAILED: the box takes the rights for a missing company"; echo "$screen"; fail=1; }
    send Enter
    wait_for "Open Company"
    send Escape
    wait_for "DEMO-ENDED"
fi
[ $fail = 0 ] && echo "unopenable default company check passed"
exit $fail
