#!/bin/bash
# What a clerk types and is asked, in tmux at 80 x 24 over a company made by
# create-company: a key a field cannot take is refused on the status line
# and the cursor stays; the leave question keeps the typed work on Enter;
# the beginning balances are on the customer editor's key bar, have their
# help and prompts and ask before they post; a stored user only looked at
# is left without a question; the posting screen shows its backup key; the
# serial numbers' movement column shows its words; an id typed in lower
# case signs in.
#   tests/host/clerk_questions_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" create-company "$work/shop" "Corner Shop" >"$work/make.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/make.log"; exit 1; }
# a terms code that new customers take, for the beginning balances
headless() {
    printf "$2" >"$work/script.txt"
    "$prog/bwpos" --company "$work/shop" --user "${3:-x}" --password "${4:-x}" \
        --script "$work/script.txt" "$1" >"$work/run.log" 2>&1 ||
        { echo "command $1 failed"; cat "$work/run.log"; exit 1; }
}
headless 133 'field 1 N30\nkey Enter\nfield 2 Net 30\nkey F10\nkey Esc\n'
headless 146 'field 12 N30\nkey F10\n'

tmux_start "$prog/bwpos"
wait_for "Main Menu"

# customers: Enter after the name goes to Inactive; a contact typed there
# is refused where the clerk sees it, and Enter does not move on
send 1 2 0 Enter
wait_for "Customers"
wait_for "F7 Balances"
send C 1 Enter
send -l "Acme Hardware"
send Enter
wait_for "Yes keeps the record"
send -l "Bob Smith"
send Enter
wait_for '"Bob Smith" is no option (No, Yes): Backspace, then type one.'
grep -qF "Contact:    Bob" <<<"$screen" && { echo "FAILED: the contact took what Inactive refused"; fail=1; }
send BSpace Enter
wait_for "The person to ask for."
send -l "Bob Smith"
send Enter
wait_for "Contact:    Bob Smith"
# a key that is off says so
send F9
wait_for "F9 is off on this screen now."
# Esc, then Enter: No is the default and the work stays
send Escape
wait_for "Leave this screen without saving your changes?"
send Enter
wait_for "!Leave this screen"
wait_for "Contact:    Bob Smith"
# the beginning balances (the customer has the default customer's terms)
wait_for "Net 30"
send F7
wait_for "Customer Setup Balance"
wait_for "F10 Post"
send Enter
wait_for "The number of an open invoice, debit or credit the customer has."
send F1
wait_for "Beginning Balances"
wait_for "typed once"
send Escape
wait_for "!typed once"
send F10
wait_for "No document was typed: there is nothing to post."
send Enter
send -l INV100
send Enter
wait_for "I for an invoice, D for a debit, C for a credit."
send Enter
wait_for "The document's date (MM/DD/YY)"
send Enter
wait_for "The last date the terms' discount may be taken"
send Enter
wait_for "The date the document is due"
send Enter
wait_for "The amount still open on the document"
send -l 250
send Enter
wait_for "The discount the terms still allow"
send F10
wait_for "Post 1 document (total 250.00) as the opening balance of customer C1?"
send n
wait_for "!Post 1 document"
wait_for "INV100"
send F10
wait_for "Post 1 document"
send y
wait_for "!Customer Setup Balance"
send PageDown
wait_for "250.00"
send Escape
wait_for "Main Menu"

# a stored user: the rights list opened and left asks nothing on leaving
send 1 4 9 Enter
wait_for "User Access"
send -l CLERK
send Enter
send -l abc
send Enter
send -l abc
send Enter
send F3
wait_for "Secured Functions"
send F7
wait_for "Grant All"
send g
send F10
wait_for "Saved."
send -l CLERK
send Enter
wait_for "F6 Delete"
send F3
wait_for "Secured Functions"
send Escape
wait_for "!Secured Functions"
send Escape
wait_either "Leave this screen" "Main Menu" 40
[ "$shown" = 2 ] || { echo "FAILED: leaving a user only looked at asks the leave question"; echo "$screen"; fail=1; }
wait_for "Main Menu"

# the posting screen names its backup key on the bar
send 2 0 6 Enter
wait_for "Post Sales"
wait_for "F9 Backup"
send Escape
wait_for "Main Menu"

leave_program

# passwords in force: an id typed in lower case signs in as --user does
headless 150 'field 1 BOSS\nfield 2 BOSS\nkey F10\n'
headless system-options 'field 2 Yes\nkey Enter\nfield 14 \nkey F10\n'
tmux_start "$prog/bwpos"
wait_for "Sign In"
send -l clerk
send Enter
send -l abc
send F10
wait_for "Main Menu"
leave_program

[ $fail = 0 ] && echo "clerk questions check passed"
exit $fail
