#!/bin/bash
# A lookup list printed as a clerk prints it, over the demo company: the
# customer list of command 120 (F5), Alt+P. Headless, once to the printer
# (a PDF in the company's prints/, read back with pdftotext) and once to a
# workbook (in the company folder, read back with openpyxl: the balance a
# number); in tmux at 80 x 24, previewed
# and left again to the list.
#   tests/lookups/lookup_print_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" demo "$work/demo" >"$work/demo.log" 2>&1 || { echo "the demo company was not made"; cat "$work/demo.log"; exit 1; }

cat >"$work/print.txt" <<END
key F5
key Alt+P
field 1 Printer
key F10
answer OK
key Alt+P
field 1 File
key Enter
field 3 customers.xlsx
field 4 Workbook
key F10
answer OK
key Alt+P
field 1 Export
key Enter
field 5 Workbook
field 6 exported.xlsx
key F10
answer OK
key Esc
key Esc
END
"$prog/bwpos" --company "$work/demo" --user "" --password "" --script "$work/print.txt" 120 \
    >"$work/120.log" 2>&1 || { echo "FAILED: command 120"; cat "$work/120.log"; fail=1; }
grep -q "The report was written to .*prints/Customers-.*\.pdf" "$work/120.log" &&
    grep -q "The report was written to .*customers\.xlsx" "$work/120.log" &&
    grep -q "The report was written to $work/demo/exported\.xlsx" "$work/120.log" ||
    { echo "FAILED: the person is not told where the list went"; cat "$work/120.log"; fail=1; }
# the printer's PDF lies in the company's folder
pdf=$(ls "$work"/demo/prints/Customers-*.pdf 2>/dev/null | head -1)
if command -v pdftotext >/dev/null 2>&1; then
    text=$(pdftotext -layout "${pdf:-none}" - 2>/dev/null)
    grep -q "Customers" <<<"$text" && grep -q "Customer .* Name .* Balance" <<<"$text" &&
        grep -q "C100 .*Corner Cafe .*68\.25" <<<"$text" ||
        { echo "FAILED: no printed customer list in ${pdf:-prints/}: $text"; fail=1; }
fi
if /usr/bin/python3 -c "import openpyxl" 2>/dev/null; then
    sheet=$(/usr/bin/python3 -c "import openpyxl,sys
ws=openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(values_only=True):
    print([v for v in row if v is not None])" "$work/demo/customers.xlsx" 2>&1)
    grep -q "^\['Customer', 'Name', .*'Balance'\]$" <<<"$sheet" &&
        grep -q "^\['C100', 'Corner Cafe', 68.25\]$" <<<"$sheet" ||
        { echo "FAILED: the workbook does not hold the customer list, its balance a number: $sheet"; fail=1; }
fi

tmux_start "$prog/bwpos"
wait_for "Main Menu"
send 1 2 0 Enter
wait_for "Customers  Page 1 of 2"
send F5
wait_for "Corner Cafe"
send M-p
wait_for "Report Layout"
wait_for "Report: Customers"
send F10
wait_for "Page 1 of 1"
wait_for "C100         Corner Cafe"
send Escape
wait_for "!Page 1 of 1"
wait_for "Search :"
send Escape
wait_for "!Search :"
send Escape
leave_program
[ $fail = 0 ] && echo "lookup print check passed"
exit $fail
