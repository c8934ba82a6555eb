#!/bin/bash
# Customers as a clerk works them at 80 x 24, in tmux, over the demo
# company: command 401 opens the history viewer on C100 with its balance,
# and its purchase history (Shift+F7) is previewed, printed to a PDF and
# written as a workbook through the report layout dialog;
# in the customer editor on C100, Shift+F5 lists its further addresses,
# Shift+F3 shows its history, F9 opens the dialer, and Shift+F8 writes its
# mail merge and stays on the customer. Headless, command 148 makes a new
# default printer and the next print goes to it; C100 gets two further
# addresses and a history correction and is dialed through a modem's port
# file; a product code is replaced in every file.
#   tests/customers/customers_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" demo "$work/demo" >"$work/demo.log" 2>&1 || { echo "the demo company was not made"; cat "$work/demo.log"; exit 1; }
tmux_start "$prog/bwpos"

wait_for "Main Menu"
wait_for "Demo Company"
send 4 0 1 Enter
wait_for "Customer History by Period"
send C 1 0 0 Enter
wait_for "Corner Cafe"
wait_for "Balance:         68.25"
send S-F7
wait_for "Customer Purchase History"
send F10
wait_for "Report Layout"
wait_for "Destination:    Preview"
wait_for "F10 Print  ESC Close  F8 Fonts"
send F10
wait_for "Page 1 of 1"
# the total is below the rows the preview shows: Down scrolls to it
send Down Down Down
wait_for "GRAND TOTAL"
send Escape
wait_for "Customer Purchase History"
send F10
wait_for "Report Layout"
send Space
wait_for "Destination:    Printer"
send F10
wait_for "The report was written to"
send Enter
wait_for "Customer Purchase History"
send F10
wait_for "Report Layout"
send Space
wait_for "Destination:    File"
send Enter h i s t . x l s x Enter Space Space Space
wait_for "File kind:      Workbook"
send F10
wait_for "The report was written to"
send Enter
wait_for "Customer Purchase History"
send Escape
wait_for "!Customer Purchase History"
send Escape
wait_for "Main Menu"
send 1 2 0 Enter
wait_for "Customers  Page 1 of 2"
send C 1 0 0 Enter
wait_for "Corner Cafe"
# the keys of the stored customer on one row (the beginning balances
# among them), F1 and F2 still saying Help and Options, Esc's caption the
# one left out; on its name F5 and F8 have nothing to look up or edit and
# leave the row
wait_for "F1 Help  F2 Options  F10 OK  ESC  F6 Delete  F3 Notes  F7 Balances  F9 Dial"
send S-F5
wait_for "Customer Addresses"
send Escape
wait_for "!Customer Addresses"
send S-F3
wait_for "Customer History"
send Escape
wait_for "!Customer History"
send F9
wait_for "Dial a Customer"
send Escape
wait_for "!Dial a Customer"
send S-F8
wait_for "The mail merge was written"
send Enter
wait_for "!The mail merge was written"
wait_for "Code:       C100"
# saved by the merge and unchanged since: Esc leaves without a question
send Escape
leave_program
grep -q "Corner Cafe" "$work/demo/MAILMERGE/CUSTMERG.CSV" 2>/dev/null ||
    { echo "FAILED: the mail merge's data source does not hold C100"; fail=1; }
# the printer's PDF lies in the company's folder, after the demo's own
pdf=$(ls -t "$work"/demo/prints/*.pdf 2>/dev/null | head -1)
if command -v pdftotext >/dev/null 2>&1; then
    pdftotext -layout "${pdf:-none}" - 2>/dev/null | grep -q "GRAND TOTAL" ||
        { echo "FAILED: no printed purchase history in ${pdf:-prints/}"; fail=1; }
fi
# the workbook, typed without a folder, lies in the company's folder
if /usr/bin/python3 -c "import openpyxl" 2>/dev/null; then
    cells=$(/usr/bin/python3 -c "import openpyxl,sys
ws=openpyxl.load_workbook(sys.argv[1]).active
print([v for row in ws.iter_rows(values_only=True) for v in row if v is not None])" "$work/demo/hist.xlsx" 2>&1)
    grep -q "'INSTALL', 'Service'" <<<"$cells" && grep -q "60.0\b\|60," <<<"$cells" ||
        { echo "FAILED: the workbook does not hold the purchase history: $cells"; fail=1; }
fi
# Headless: command 148 makes a new default printer, and the next print
# of the purchase history goes to its folder.
cat >"$work/printer.txt" <<END
key F4
field 1 Office
field 2 $work/office
field 4 Yes
key F10
key Esc
END
"$prog/bwpos" --company "$work/demo" --user "" --password "" --script "$work/printer.txt" 148 \
    >"$work/148.log" 2>&1 || { echo "FAILED: command 148"; cat "$work/148.log"; fail=1; }
cat >"$work/print.txt" <<END
type C100
key Enter
wait
key Shift+F7
key F10
field 1 Printer
key Enter
key F10
answer OK
key Esc
key Esc
END
"$prog/bwpos" --company "$work/demo" --user "" --password "" --script "$work/print.txt" 401 \
    >"$work/401.log" 2>&1 || { echo "FAILED: command 401"; cat "$work/401.log"; fail=1; }
ls "$work"/office/*.pdf >/dev/null 2>&1 ||
    { echo "FAILED: the print did not go to the new default printer"; cat "$work/401.log"; fail=1; }
# Headless: C100 gets two further addresses (one the default) and a
# history correction, read back from the files.
cat >"$work/addresses.txt" <<END
type C100
key Enter
key Shift+F5
key F8
field 1 1 Harbour Road
field 15 Yes
key F10
key F8
field 1 9 Mill Lane
key F10
key Esc
key Esc
answer Yes
END
"$prog/bwpos" --company "$work/demo" --user "" --password "" --script "$work/addresses.txt" 120 \
    >"$work/120.log" 2>&1 || { echo "FAILED: command 120"; cat "$work/120.log"; fail=1; }
"$prog/bwpos" export --company "$work/demo" 9 "$work/addresses.csv" >/dev/null 2>&1
grep -q '"C100",Y,.*"1 Harbour Road"' "$work/addresses.csv" 2>/dev/null &&
    grep -q '"C100",N,.*"9 Mill Lane"' "$work/addresses.csv" ||
    { echo "FAILED: the two addresses of C100 are not on file"; cat "$work/120.log"; fail=1; }
cat >"$work/correct.txt" <<END
type C100
key Enter
wait
key F9
type 100
key Enter
key F10
key Esc
END
"$prog/bwpos" --company "$work/demo" --user "" --password "" --script "$work/correct.txt" 401 \
    >"$work/correct.log" 2>&1 || { echo "FAILED: the correction"; cat "$work/correct.log"; fail=1; }
"$prog/bwpos" export --company "$work/demo" 39 "$work/history.csv" >/dev/null 2>&1
grep -q '^"C100",[0-9]*,100.00,' "$work/history.csv" 2>/dev/null ||
    { echo "FAILED: the history correction is not on file"; cat "$work/correct.log"; fail=1; }
# Headless: C100 dialed through the modem on COM1 (its port file in the
# data folder), and product GADGET renamed GIZMO in every file.
cat >"$work/dial.txt" <<END
type C100
key Enter
field 12 5551234567
key F9
field 7 COM1
key F10
key F10
key Esc
END
"$prog/bwpos" --company "$work/demo" --user "" --password "" --script "$work/dial.txt" 120 \
    >"$work/dial.log" 2>&1 || { echo "FAILED: the dial"; cat "$work/dial.log"; fail=1; }
grep -q "ATDT1234567" "$work/demo/COM1.out" 2>/dev/null ||
    { echo "FAILED: no dial command in the modem's port file"; cat "$work/dial.log"; fail=1; }
cat >"$work/replace.txt" <<END
type GADGET
key Enter
key Shift+F6
field 3 GIZMO
key F10
answer Replace
key Esc
END
"$prog/bwpos" --company "$work/demo" --user "" --password "" --script "$work/replace.txt" 122 \
    >"$work/replace.log" 2>&1 || { echo "FAILED: the code replacement"; cat "$work/replace.log"; fail=1; }
"$prog/bwpos" export --company "$work/demo" 20 "$work/products.csv" >/dev/null 2>&1
grep -q '^"GIZMO","Gadget"' "$work/products.csv" 2>/dev/null && ! grep -q '^"GADGET"' "$work/products.csv" ||
    { echo "FAILED: GADGET was not replaced by GIZMO"; cat "$work/replace.log"; fail=1; }
[ $fail = 0 ] && echo "customers check passed"
exit $fail
