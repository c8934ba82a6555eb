#!/bin/bash
# The item screens as a clerk sees them at 80 x 24, in tmux, over the demo
# company: master items (121) and serial numbers (126) with their labels,
# and a promotional-price transaction made from a product range, saved and
# found again by its number; the promotion written is read back headless.
# The store's user-defined field labels, set headless with command 153, are
# on the second page of the product, service and customer editors. The
# status line shows the prompt of the field with the cursor, on the mask
# screen and on a line of the serial number's movements.
#   tests/items/items_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" demo "$work/demo" >"$work/demo.log" 2>&1 || { echo "the demo company was not made"; cat "$work/demo.log"; exit 1; }
printf 'field 1 Birthday\nfield 25 Colour\nfield 37 Warranty\nkey F10\nkey Esc\n' >"$work/labels.txt"
"$prog/bwpos" --company "$work/demo" --user "" --password "" --script "$work/labels.txt" 153 \
    >"$work/153.log" 2>&1 || { echo "FAILED: command 153"; cat "$work/153.log"; fail=1; }
printf 'type TV\nkey Enter\ntype Television\nfield 39 Yes\nkey F10\nkey Esc\n' >"$work/tv.txt"
"$prog/bwpos" --company "$work/demo" --user "" --password "" --script "$work/tv.txt" 122 \
    >"$work/122.log" 2>&1 || { echo "FAILED: command 122"; cat "$work/122.log"; fail=1; }
tmux_start "$prog/bwpos"

wait_for "Main Menu"
send 1 2 1 Enter
wait_for "Sub-item code"
wait_for "Code:"
wait_for "Description:"
# the mask screen's fields have their prompts
send S-F7
wait_for "Product Code Mask"
wait_for "Which part of a sub-item's code comes first"
send Escape
wait_for "!Product Code Mask"
send Escape
wait_for "Main Menu"
send 1 2 6 Enter
wait_for "Serial Numbers"
wait_for "Product or service:"
wait_for "Serial number:"
wait_for "Add/Remove"
# a new unit of TV: leaving its stock field saves it, and its first
# movement line is offered
send T V Enter S N 1 Enter Enter
wait_for "Saved."
wait_for "MR Merchandise Received"
# nothing was typed since the save: Esc leaves without a question
send Escape
wait_for "Main Menu"

# the promotional prices, from the menu
send 9 0 4 Enter
wait_for "Promotional Prices"
wait_for "Transaction:"
wait_for "Alt+2 Customers"
send Enter
wait_for "Start date:"
send 0 1 0 1 2 0 2 4 Enter 0 1 3 1 2 0 2 4 Enter
# every product by code, Spring, Percent, 10 off, lowest No, second option
# No: the lines made from the range; all customers
send Space Enter
wait_for "Last"
send Enter Enter
send S p r i n g Enter
send Space Space Enter 1 0 Enter
send Enter Enter
wait_for "GADGET"
wait_for "WIDGET"
send F10
wait_for "Saved."
send Escape
wait_for "Main Menu"

# the labels of the user-defined fields in the editors
for row in "122 GADGET COLOUR" "124 INSTALL WARRANTY" "120 C100 BIRTHDAY"; do
    read -r command code label <<<"$row"
    send "$command" Enter
    wait_for "Page 1 of 2"
    send "$code" Enter
    send PgDn
    wait_for "Page 2 of 2"
    wait_for "$label"
    wait_for "Text Label 2:"
    # a stored record only looked at: Esc leaves without a question
    send Escape
    wait_for "Main Menu"
done
send Escape
wait_for "Exit the program?"
send y
wait_for "DEMO-ENDED 0"
lines=$("$prog/bwpos" files --company "$work/demo" | awk '$1 == 47 {print $NF}')
[ "${lines:-0}" -gt 0 ] || { echo "FAILED: no promotion lines were written (${lines:-?})"; fail=1; }
headers=$("$prog/bwpos" files --company "$work/demo" | awk '$1 == 46 {print $NF}')
[ "$headers" = 1 ] || { echo "FAILED: the promotion headers file holds ${headers:-?} records"; fail=1; }
[ $fail = 0 ] && echo "items check passed"
exit $fail
