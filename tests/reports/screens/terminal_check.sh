#!/bin/bash
# The form screens, the format editor, the calculator and the about box as a
# clerk sees them at 80 x 24, in tmux, over the demo company: each key bar
# shows the keys of the window that takes the keys, with their captions.
#   tests/reports/screens/terminal_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" demo "$work/demo" >"$work/demo.log" 2>&1 || { echo "the demo company was not made"; cat "$work/demo.log"; exit 1; }
tmux_start "$prog/bwpos"
wait_for "Main Menu"

# the format names of the form setup: every key with its caption
send 1 5 1 Enter
wait_for "Printer set:"
send F9
wait_for "Format Names"
wait_for "F5 LookUp  F7 Print  F3 Edit Text"
# F3 opens the format in the format editor; F1 there its help
send F3
wait_for "Alt+F Find"
send F1
wait_for "Format Editor"
wait_for "F5 puts a form variable in"
send Escape
wait_for "!F5 puts a form variable in"
send Escape Escape Escape
wait_for "Main Menu"

# the calculator over the default printer: its own keys, no screen's under it
send 1 4 8 Enter
wait_for "Printer name:"
wait_for "The printer's name."
# the help over it: its keys, and no prompt of the field under it
send F1
wait_for "Esc Close  PgUp/PgDn  F2 Index"
wait_for "!The printer's name."
send Escape
wait_for "The printer's name."
send S-F2
wait_for "Enter =  Backspace Back  Del Clear  Esc Close"
grep -qF "&" <<<"$screen" && { echo "a calculator button shows an ampersand:"; echo "$screen"; fail=1; }
send 1 2 + 3 Enter
wait_for "15.0"
send Escape
wait_for "F8 Fonts"

# the about box: above the key bar, which shows its keys
send S-F10
wait_for "PgDn Versions  Esc Close"
# its bottom border is on the screen (row 22 of the capture, the 21st below the heading)
row=$(sed -n 22p <<<"$screen")
[[ "$row" == *"mqq"* || "$row" == *"└"* ]] || { echo "the about box runs into the prompt and the key bar:"; echo "$screen"; fail=1; }
send PageDown
wait_for "PgDn General  Esc Close"
send Escape
wait_for "F8 Fonts"
send Escape
wait_for "Main Menu"
[ $fail = 0 ] && echo "report screens terminal check passed"
exit $fail
