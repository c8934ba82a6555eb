#!/bin/bash
# Screens a clerk meets at 80 x 24, in tmux, over a company made by
# create-company: on the promotional prices the start date is where the
# cursor goes after the transaction number, and the product lines mark
# their current line only while the cursor is in them; a user's secured
# functions name their keys on the key bar and F1 opens their help; a
# format that cannot be compiled says why in a message box, and nothing of
# it stays on the screen once the box is closed.
#   tests/host/clerk_screens_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
cp "$bin"/mkfmtdf "$prog"/ || exit 1
"$prog/bwpos" create-company "$work/shop" "Corner Shop" >"$work/make.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/make.log"; exit 1; }

# whether screen line N (from 1) shows a mark in reverse video
marked() { tm capture-pane -e -p -t "$session" | sed -n "${1}p" | grep -q $'\e\[7m'; }
# grid line 1 of the product lines stands on screen line 12
product_line=12

tmux_start "$prog/bwpos"
wait_for "Main Menu"
wait_for "Corner Shop"

# the promotional prices: Enter on an empty transaction number gives the
# next one and goes on to the start date, with no product line marked
send 9 0 4 Enter
wait_for "Transaction:"
marked $product_line && { echo "FAILED: a product line is marked while the cursor is on the transaction number"; fail=1; }
send Enter
wait_for "Type the date as month, day and year."
marked $product_line && { echo "FAILED: a product line is marked while the start date is asked"; fail=1; }
send -l 01/01/2027
send Enter
wait_for "01/01/2027"
send -l 01/31/2027
send Enter Enter Enter Enter Enter Enter
wait_for "A product code; F5 lists the products."
marked $product_line || { echo "FAILED: the product line with the cursor is not marked"; echo "$screen"; fail=1; }
send Escape
wait_for "Leave this screen without saving your changes?"
send y
wait_for "Main Menu"

# the secured functions of a new user: their keys on the bar, F1 their help
send 1 4 9 Enter
wait_for "User Access"
send C L E R K Enter
send F3
wait_for "Secured Functions"
wait_for "F3 Mark"
wait_for "F7 Mark All"
wait_for "F10 OK  F3 Mark  F7 Mark All  Shift+F7 Defaults"
send F1
wait_for "F3 marks or unmarks the function under the cursor"
send Escape
wait_for "!F3 marks or unmarks"
wait_for "F3 Mark"
send Escape
wait_for "!F3 Mark"
send Escape
wait_for "Leave this screen without saving your changes?"
send y
wait_for "Main Menu"

# the receipt's format compiled from a text the data folder does not have
send 1 5 1 Enter
wait_for "Form Setup"
send F9
wait_for "Format Names"
send S-F4
wait_for "The form tool program did not finish its work."
wait_for "[Continue]"
# the box wraps the reason where the folder's name ends a line: read back
# without the box's sides and the blanks, it names the file it missed
sed -E 's/^ *x//; s/x *$//' <<<"$screen" | tr -d ' \n' | grep -qF "RECEIPT.TXTcannotberead" ||
    { echo "FAILED: the box does not say RECEIPT.TXT cannot be read"; echo "$screen"; fail=1; }
send Enter
wait_for "!did not finish its work"
wait_for "!cannot"
send Escape
wait_for "!Customer label:"
send Escape
wait_for "Main Menu"
wait_for "!cannot"
leave_program

[ $fail = 0 ] && echo "clerk screens check passed"
exit $fail
