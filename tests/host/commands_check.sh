#!/bin/bash
# Every command of the menu as a clerk opens it at 80 x 24, in tmux, over the
# demo company: typed by its number, it shows its title, a label of its
# first field and a key bar; Esc (and Yes to a leave question) brings the
# menu back. One row a command. The system options' labels say what their
# fields hold.
#   tests/host/commands_check.sh <build>/bin [SHARE/SHARES]
# With SHARE/SHARES (0/2, 1/2) only every SHARES-th row from the
# SHARE-th is checked, and the rest of the check in share 0, so that CTest
# runs the shares side by side. Exits 77 (skipped) when tmux is not
# installed.
set -u
bin=${1:?folder of the built program}
share=${2:-0/1}
shares=${share#*/}
share=${share%/*}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" demo "$work/demo" >"$work/demo.log" 2>&1 || { echo "the demo company was not made"; cat "$work/demo.log"; exit 1; }

# number | title | a text of the screen | a text of its key bar (of the
# line of keys inside a list window, for a list of its own: "list:TEXT")
commands="
102|Program Date|Program date:|F10 OK
105|Using Help|Press F1 on any screen|list:Esc Close  F2 Index
111|Copy Company|Demo Company|Enter Pick  Esc Close  PgUp/PgDn  Alt+P Print
112|Backup and Restore|Target|F3 Make Writable
113|Data-File Utilities|Action:|F5 LookUp
120|Customers|Address:|F3 Notes
121|Master Items|Description:|F7 Generate
122|Products|Price:|F8 Price Breaks
124|Services|Unit factor:|F5 LookUp  (F6 Delete)  (F8 Add)
125|Billing Codes|Billing Code:|F5 LookUp  (F6 Delete)
126|Serial Numbers|Serial number:|F5 LookUp
130|Tenders|Tender code:|F5 LookUp
131|Message Codes|Line 1:|F5 LookUp  (F6 Delete)
132|Price Breaks|Rounding:|F5 LookUp
133|Terms Codes|Terms code:|F5 LookUp
134|Tax Codes|Tax code:|F5 LookUp
135|Salespersons|Short code:|F5 LookUp
136|Salesperson Time Clock|Date out|F5 LookUp
137|Cash Registers|Drawer codes:|F6 Delete
138|Warehouses|Phone 2:|F5 LookUp  (F6 Delete)
139|Ship Via Codes|Telephone:|F5 LookUp
140|Weight Units|Factor:|F5 LookUp  (F6 Delete)
141|Company Information|Company name:|F10 OK
144|Lookup Search Order|Serial numbers:|F10 OK
145|Default Product|Second unit:|F5 LookUp
146|Default Customer|Price level:|F5 LookUp
148|Default Printer|Printer name:|F10 Save
149|User Access|User Id:|F7 Warehouses
150|Supervisor Password|New password:|F10 OK
151|Form Setup|Printer set:|F9 Format Names
152|Receipt Printers|Codes 1:|F5 LookUp
153|User-Defined Field Labels|Products|F10 OK
206|Post Sales for a Period|Posting date:|F10 OK
401|Customer History by Period|Running totals|F7 Open Items
901|Customers|Corner Cafe|list:Search :
902|Products|12.5000|list:Search :
903|System Options|Passwords in force:|F9 Numbers
904|Promotional Prices|Products by:|F7 Print
905|Promotional Price Report|Sorted by:|F10 Print
"

tmux_start "$prog/bwpos"
wait_for "Main Menu"
row=0
while IFS='|' read -r number title text keys; do
    [ -n "$number" ] || continue
    row=$((row + 1))
    [ $((row % shares)) = "$share" ] || continue
    send $(sed 's/./& /g' <<<"$number") Enter
    wait_for "$title" || { echo "  (command $number)"; }
    wait_for "$text" || { echo "  (command $number)"; }
    # the key bar settles once the screen has switched off the keys its
    # record leaves no work for: read it again until it does
    list=0; [ "${keys#list:}" != "$keys" ] && { keys=${keys#list:}; list=1; }
    for _ in $(seq "$(scaled 100)"); do
        if [ $list = 1 ]; then bar=$(grep -F -- "$keys" <<<"$screen"); else bar=$(tail -n 1 <<<"$screen"); fi
        grep -qF -- "$keys" <<<"$bar" && break
        sleep 0.05
        screen=$(tm capture-pane -p -t "$session" 2>/dev/null)
    done
    grep -qF -- "$keys" <<<"$bar" || { echo "FAILED: command $number: the key bar \"$bar\" has no \"$keys\""; fail=1; }
    # Esc until the menu shows, Yes to a leave question on the way
    for _ in 1 2 3 4 5; do
        send Escape
        wait_either "Main Menu" "Leave this screen"
        [ $shown = 2 ] && { send y; wait_either "Main Menu" "Main Menu"; }
        [ $shown = 1 ] && break
    done
    wait_for "Main Menu" || { echo "  (after command $number)"; break; }
done <<<"$commands"
if [ "$share" != 0 ]; then
    [ $fail = 0 ] && echo "commands check passed"
    exit $fail
fi
# the sign-in and the banner change no more than the top line on their own:
# each says in words what it did, and Enter brings the menu back
for row in "101|Passwords are not in force: nobody needs to sign in." \
    "103|The company open is Demo Company, its data in"; do
    send $(sed 's/./& /g' <<<"${row%%|*}") Enter
    wait_for "${row#*|}" || echo "  (command ${row%%|*})"
    send Enter
    wait_for "!${row#*|}" || echo "  (after command ${row%%|*})"
    wait_for "Main Menu" || break
done
# the system options name what a field holds wherever that is known, on
# both pages
send 9 0 3 Enter
for label in "Accounting program mode:" "Number new customers:" "Item or customer:"; do
    wait_for "$label" || echo "  (command 903, page 1)"
done
wait_for "!Option 5:" || echo "  (command 903, page 1)"
send PageDown
for label in "Last customer number:" "Last promotion number:" "Last activity number:" \
    "Credit override allowed:" "Override password:"; do
    wait_for "$label" || echo "  (command 903, page 2)"
done
send Escape
wait_for "Main Menu" || echo "  (after command 903)"
# F1 on the menu opens the menu's own help; Esc closes it
send F1
wait_for "The commands of the program, by number." || echo "  (F1 on the menu)"
send Escape
wait_for "!The commands of the program, by number." || echo "  (Esc in the menu's help)"
wait_for "Main Menu"
[ $fail = 0 ] && echo "commands check passed"
exit $fail
