#!/bin/bash
# Accented names through every way into the program and every way out of
# it, each output read back with the standard tool for its kind. The names
# "Café Müller" and 'Zoë, "the" Œuvre €' come in
#   as the company's name on the command line (create-company),
#   from a UTF-8 file (import of customers C1 and C2),
#   from a script (customer C3, typed headless),
#   from the terminal (customer C4, typed in tmux at 80 x 24),
#   from a company of an older release (converted when it is opened),
# and go out
#   to the terminal and the transcript,
#   by export (Python's csv), and export then import gives back the bytes,
#   through the report layout of a printed list: File as Text, Separated values,
#   HTML (Python's html parser, by the declared character set) and
#   Workbook (openpyxl); Export as Workbook, as HTML and by type as .csv
#   and .xlsx (each heading over its values, amounts numbers with two
#   decimals); the preview; the printer's PDF (pdftotext);
#   the mail merge (its CSV source and its .odt letter, unzipped).
#   tests/host/encoding_check.sh <build>/bin <older_company_writer>
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
writer=${2:?the older company writer}
. "$(dirname "$0")/../support/tmux_check.sh"
reader="$(dirname "$0")/read_texts.py"
export PYTHONUTF8=1 LC_ALL=C.UTF-8
prog=$work/prog
out=$work/out
mkdir -p "$out"
install_program "$bin" "$prog" || exit 1
shop=$work/shop

cafe="Café Müller"
zoe='Zoë, "the" Œuvre €'

# Reads FILE as KIND (read_texts.py), for both names or the Nth only; a
# failure is named by WHAT.
check() {
    local what=$1 kind=$2 file=$3
    [ -s "$file" ] || { echo "FAILED: $what: nothing was written to $file"; fail=1; return; }
    /usr/bin/python3 "$reader" "$kind" "$file" ${4:-} || { echo "FAILED: $what"; fail=1; }
}

# A headless run of command 120 (customers) over the company, with the
# script given; its transcript in $out/$1.log.
customers() {
    local name=$1 script=$2 company=${3:-$shop}
    printf '%s' "$script" >"$work/$name.txt"
    "$prog/bwpos" --company "$company" --user "" --password "" --script "$work/$name.txt" 120 \
        >"$out/$name.log" 2>&1 || { echo "FAILED: command 120 ($name)"; cat "$out/$name.log"; fail=1; }
}

# ---- ways in
"$prog/bwpos" create-company "$shop" "$cafe" >"$work/make.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/make.log"; exit 1; }
# code, balance, name and status
columns=1,25,53,69
printf '"C1",125.50,"%s",A\r\n"C2",0.00,"%s",A\r\n' "$cafe" "${zoe//\"/\"\"}" \
    >"$work/customers.csv"
"$prog/bwpos" import --company "$shop" 10 "$work/customers.csv" --columns $columns \
    >>"$work/make.log" 2>&1 ||
    { echo "FAILED: the customers were not imported"; cat "$work/make.log"; fail=1; }
customers script "type C3
key Enter
type $zoe
key F10
key Esc
"

tmux_start "$prog/bwpos"
wait_for "Main Menu"
wait_for "$cafe"
send 1 2 0 Enter
wait_for "Customers  Page 1 of 2"
send C 4 Enter
send -l "$cafe"
wait_for "Name:       $cafe"
send F10
wait_for "Saved."
send Escape
wait_for "Main Menu"
send 1 2 0 Enter
wait_for "Customers  Page 1 of 2"
send C 2 Enter
wait_for "Name:       $zoe"
send Escape
leave_program

# LANG=C: a locale of plain ASCII is taken as UTF-8 on the screen as it is
# for the arguments and the output, never drawn in the stored bytes. A code
# typed there is stored in capitals, accented letters too, and a check mark
# is refused by name.
tmux_start /usr/bin/env LC_ALL=C LANG=C "$prog/bwpos"
wait_for "Main Menu"
wait_for "$cafe"
send 1 2 0 Enter
wait_for "Customers  Page 1 of 2"
send C 2 Enter
wait_for "Name:       $zoe"
send Escape
wait_for "Main Menu"
send 1 2 0 Enter
wait_for "Customers  Page 1 of 2"
send -l "éco1"
wait_for "ÉCO1"
send -l "✓"
wait_for '"✓" (U+2713) cannot be typed'
send Enter
send -l "Éco"
wait_for "Name:       Éco"
send F10
wait_for "Saved."
send Escape
leave_program

# ---- ways out
"$prog/bwpos" export --company "$shop" 10 "$out/customers.csv" >"$out/export.log" 2>&1 ||
    { echo "FAILED: export"; cat "$out/export.log"; fail=1; }
check "export" csv "$out/customers.csv"
for code in C1 C2 C3 C4 ÉCO1; do
    grep -q "^\"$code\"," "$out/customers.csv" || { echo "FAILED: $code was not stored"; fail=1; }
done
customers transcript "type C2
key Enter
key Esc
"
check "transcript" transcript "$out/transcript.log"

# export, then import into a new company, then export again: the same bytes
"$prog/bwpos" create-company "$work/copy" "Copy" >>"$work/make.log" 2>&1 &&
    "$prog/bwpos" import --company "$work/copy" 10 "$out/customers.csv" >>"$work/make.log" 2>&1 &&
    "$prog/bwpos" export --company "$work/copy" 10 "$out/again.csv" >>"$work/make.log" 2>&1 ||
    { echo "FAILED: the export was not imported into a new company"; cat "$work/make.log"; fail=1; }
cmp -s "$out/customers.csv" "$out/again.csv" ||
    { echo "FAILED: export, import and export again do not give the same bytes"; fail=1; }

# a printed list (F5 Alt+P in the customer editor) to each destination
print() {
    customers "$1" "key F5
key Alt+P
$2
key F10
answer OK
key Esc
key Esc
"
}
# name | File (its output) or Export (its kind) | file | read as | what
while IFS='|' read -r name to mode file kind what; do
    if [ "$to" = File ]; then
        print "$name" "field 1 File
key Enter
field 3 $out/$file
field 4 $mode"
    else
        print "$name" "field 1 Export
key Enter
field 5 $mode
field 6 $out/$file"
    fi
    check "$what" "$kind" "$out/$file"
done <<'TABLE'
text|File|Text|list.prn|text|File as Text
separated|File|Separated values|list.csv|csv|File as Separated values
html|File|HTML|list.htm|html|File as HTML
workbook|File|Workbook|list.xlsx|xlsx|File as Workbook
office|Export|Workbook|office.xlsx|xlsx|Export as Workbook
exporthtml|Export|HTML|export.htm|html|Export as HTML
routecsv|Export|File by type|route.csv|routes-csv|Export by type to .csv
routexlsx|Export|File by type|route.xlsx|routes-xlsx|Export by type to .xlsx
accented|Export|Workbook|open items é.xlsx|xlsx|Export as Workbook to a name typed with an accent
TABLE
print printer "field 1 Printer"
# the printer's PDF lies in the company's folder
check "PDF" pdf "$(ls "$shop"/prints/*.pdf 2>/dev/null | head -1)"
customers preview "key F5
key Alt+P
field 1 Preview
key F10
key Esc
key Esc
key Esc
"
grep -q "^note \"preview|" "$out/preview.log" || { echo "FAILED: no preview was shown"; fail=1; }
check "preview" transcript "$out/preview.log"

# the mail merge (Shift+F8 in the customer editor) of C4 and of C3, typed
# on the terminal and in the script with the accounts a new customer gets
for merge in "C4 1" "C3 2"; do
    set -- $merge
    customers "merge$1" "type $1
key Enter
key Shift+F8
answer Continue
key Esc
"
    check "mail merge source of $1" csv "$shop/MAILMERGE/CUSTMERG.CSV" $2
    check "mail merge letter of $1" odt "$shop/MAILMERGE/CUSTMERG.odt" $2
done

# ---- a company of an older release: written in its layouts, converted
# when it is opened (F10 on the conversion screen), its names kept
older=$work/older
"$prog/bwpos" create-company "$older" "Older" >>"$work/make.log" 2>&1 &&
    "$prog/bwpos" import --company "$older" 10 "$work/customers.csv" --columns $columns \
        >>"$work/make.log" 2>&1 &&
    (cd "$work" && BWPS_OLDER_COMPANY=$older BWPS_OLDER_CODE=15 "$writer") >>"$work/make.log" 2>&1 ||
    { echo "FAILED: the older company was not made"; cat "$work/make.log"; fail=1; }
customers converted "key F10
type C2
key Enter
key Esc
" "$older"
check "converted company" transcript "$out/converted.log" 2
"$prog/bwpos" export --company "$older" 10 "$out/older.csv" >>"$work/make.log" 2>&1
check "export of the converted company" csv "$out/older.csv"

[ $fail = 0 ] && echo "encoding check passed"
exit $fail
