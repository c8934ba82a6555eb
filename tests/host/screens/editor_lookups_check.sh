#!/bin/bash
# Type-ahead in the record editors and F5 on the promotion ranges as a
# clerk sees them at 80 x 24, in tmux, over the demo company: typing the
# first characters of a stored code opens a drop list under the field with
# the code and its description, Down and Enter put the code into the field,
# Esc closes the list and keeps what was typed. The product code, a price
# break and a related product; the service code; the customer code and, on
# C100, each field that completes from a file (accounts, tax, terms,
# message, salesperson, ship via). Then the promotion's customers by state
# and by billing group: F5 lists the states and groups the customers hold,
# Enter puts one into the bound. The codes and customers the demo lacks are
# first saved headless in their own editors.
#   tests/host/screens/editor_lookups_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" demo "$work/demo" >"$work/demo.log" 2>&1 || { echo "the demo company was not made"; cat "$work/demo.log"; exit 1; }
save() {
    printf '%b' "$2" >"$work/$1.txt"
    "$prog/bwpos" --company "$work/demo" --user "" --password "" --script "$work/$1.txt" "$1" \
        >"$work/$1.log" 2>&1 && grep -q "Saved." "$work/$1.log" ||
        { echo "FAILED: command $1 saved nothing"; cat "$work/$1.log"; fail=1; }
}
save 133 'type N30\nkey Enter\ntype Net 30 days\nkey F10\nkey Esc\n'
save 131 'type THX\nkey Enter\ntype Thank you\nkey F10\nkey Esc\n'
save 135 'type SP1\nkey Enter\ntype Sam Porter\nkey F10\nkey Esc\n'
save 139 'type UPS\nkey Enter\ntype Parcel service\nkey F10\nkey Esc\n'
save 132 'type PB1\nkey Enter\ntype Quantity break\nkey F10\nkey Esc\n'
save 120 'type D200\nkey Enter\ntype Dana\nfield 8 Springfield\nfield 9 IL\nfield 27 GA\nkey F10\nkey Esc\n'
save 120 'type E300\nkey Enter\ntype Eve\nfield 8 Austin\nfield 9 TX\nfield 27 GB\nkey F10\nkey Esc\n'
tmux_start "$prog/bwpos"
wait_for "Main Menu"

# Tab until the status line shows the prompt of the field wanted.
tab_to() {
    for _ in $(seq 60); do
        screen=$(tm capture-pane -p -t "$session" 2>/dev/null)
        local above=${screen%$'\n'*}
        [[ ${above##*$'\n'}$'\n'${screen##*$'\n'} == *"$1"* ]] && return 0
        send Tab
        sleep 0.05
    done
    echo "FAILED tabbing to the field of \"$1\""
    echo "$screen"
    fail=1
}
# In the field with the prompt: typed text opens the list with the line
# offered; Down and Enter pick it: the code stands beside the label.
pick_in() {  # prompt, typed, offered, label and code
    tab_to "$1"
    send "$2"
    wait_for "$3"
    send Down Enter
    wait_for "$4"
}

# products: the code; Esc closes the list and keeps what was typed
send 1 2 2 Enter
wait_for "Products  Page 1 of 2"
send g
wait_for "GADGET  Gadget"
send Escape
wait_for "!GADGET  Gadget"
wait_for "Code: G "
send a
wait_for "GADGET  Gadget"
send Down Enter
wait_for "Code: GADGET"
send Enter
wait_for "Description: Gadget"
send Escape
wait_for "Main Menu"
# a new product: a price break and a related product
send 1 2 2 Enter
wait_for "Products  Page 1 of 2"
send N E W 1 Enter
wait_for "Description:"
pick_in "A price-break code; F5 lists them." p "PB1  Quantity break" "Price breaks: PB1"
pick_in "A related product offered with this one" w "WIDGET  Widget, blue" "Related: WIDGET"
send Escape
wait_for "Leave this screen without saving your changes?"
send y
wait_for "Main Menu"

# services: the code
send 1 2 4 Enter
wait_for "Services"
send i n
wait_for "INSTALL"
send Down Enter Enter
wait_for "Code:        INSTALL"
send Escape
wait_for "Main Menu"

# customers: the code, then C100's fields that complete from their files
send 1 2 0 Enter
wait_for "Customers  Page 1 of 2"
send c
wait_for "C100  Corner Cafe"
send Down Enter Enter
wait_for "Name:       Corner Cafe"
pick_in "The customer's account number." 110 "11021  Cash" "Account:    11021"
pick_in "The receivables account of the ledger" 1105 "11051  Accounts Receivable" "Receivable: 11051"
pick_in "The tax code of the customer's sales" S "ST" "Tax code:   ST"
pick_in "The terms code of the customer's invoices" N "N30  Net 30 days" "Terms:      N30"
pick_in "A message code printed on the customer's documents" T "THX  Thank you" "Message:    THX"
pick_in "The salesperson of the customer" S "SP1  Sam Porter" "Sales rep:  SP1"
pick_in "How the customer's goods are sent" U "UPS  Parcel service" "Ship via:   UPS"
send Escape
wait_for "Leave this screen without saving your changes?"
send y
wait_for "Main Menu"

# the promotion's customers: by state, then by billing group
send 9 0 4 Enter
wait_for "Promotional Prices"
send M-2
wait_for "Customer Details"
wait_for "All customers: Yes"
send N Enter
wait_for "All customers: No"
send Space Space Space Space Space
wait_for "Customers by:  State"
send Enter F5
wait_for "lq States"
wait_for "TX"
send Down Enter
wait_for "First:         TX"
send Up Space Space Space
wait_for "Customers by:  Billing Group"
send Enter F5
wait_for "lq Billing Groups"
wait_for "GB"
send Enter
wait_for "First:         GA"
send Escape
wait_for "Leave this screen without saving your changes?"
send y
leave_program
[ $fail = 0 ] && echo "editor lookups check passed"
exit $fail
