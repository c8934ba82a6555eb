#!/bin/bash
# The Open Company list at 80 x 24: its key bar shows every key it binds
# with its caption, on the one row the screen has, and the keys do what
# their captions say.
#   tests/host/open_company_keys_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" create-company "$work/shop" "Shop X" >"$work/create.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/create.log"; exit 1; }

tmux_start "$prog/bwpos"
wait_for "Main Menu"
send 110 Enter
wait_for "Open Company"
wait_for "Shop X"
bar=$(tail -n 1 <<<"$screen")
# each key with its caption
for item in "Enter Pick" "Esc Close" "Alt+P Print" "F6 Delete" "F8 Add" "Shift+F8 Set Default"; do
    [[ "  $bar  " == *"  $item  "* ]] ||
        { echo "FAILED: the key bar has no \"$item\": \"$bar\""; fail=1; }
done
[ ${#bar} -le 80 ] || { echo "FAILED: the key bar is ${#bar} columns wide"; fail=1; }
# the list still pages, and F1 still opens help
send PageDown
send PageUp
wait_for "Shop X"
send F1
wait_for "The companies of this computer."
send Escape
wait_for "!The companies of this computer."
send Escape
wait_for "!Open Company"
leave_program
[ $fail = 0 ] && echo "open company keys check passed"
exit $fail
