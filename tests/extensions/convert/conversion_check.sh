#!/bin/bash
# Companies of older releases opened as a clerk does, at 80 x 24 in tmux.
# Each row makes a company with customer OLD1, writes it again in the
# layouts of an older data-version code and opens it one way:
#   start  it is the default company: the conversion screen comes up when
#          bwpos starts
#   list   the store's current company is open; the clerk adds the older
#          company's folder to the "Open Company" list (command 110, F8)
# The first conversion is stopped with Esc while the files are converted:
# the run says the data is as it was, and the next opening shows the
# conversion screen of the same release again. The second runs to its end,
# the company opens and its customer list holds OLD1.
#   tests/extensions/convert/conversion_check.sh <build>/bin <older_company_writer> [CODE...]
# Only the rows of the codes given, when any are (each row stands alone, so
# CTest runs them side by side). Exits 77 (skipped) when tmux is not
# installed.
set -u
bin=${1:?folder of the built program}
writer=${2:?the older company writer}
shift 2
only=" $* "
. "$(dirname "$0")/../../support/tmux_check.sh"

# code  route  release shown on the conversion screen
cases=(
    "10 start 8.0"
    "11 list 9.0"
    "12 list 10.0"
    "13 start 11.0"
    "14 start 12.0"
    "15 list 13.0"
)

# Each run in a tmux server of its own; the one before goes (the helper's
# end removes only the last).
start() {
    tm kill-server 2>/dev/null
    tmux_start "$@"
}

# The company in $2 made by the program folder $1 (and listed there as its
# default), with customer OLD1, then written in the layouts of code $3.
older() {
    local prog=$1 folder=$2 code=$3
    "$prog/bwpos" create-company "$folder" "Older Store" >"$work/make.log" 2>&1 &&
        printf '"OLD1","Older Customer",A\n' >"$work/old1.csv" &&
        "$prog/bwpos" import --company "$folder" 10 "$work/old1.csv" --columns 1,53,69 \
            >>"$work/make.log" 2>&1 &&
        (cd "$work" && BWPS_OLDER_COMPANY=$folder BWPS_OLDER_CODE=$code "$writer") \
            >>"$work/make.log" 2>&1 ||
        { echo "the company of code $code was not made"; cat "$work/make.log"; exit 1; }
}

# The conversion screen as it comes up, for the release shown.
conversion_screen() {
    wait_for "Convert Company Data"
    wait_for "This company's data is of an earlier release. F10 converts it;"
    wait_for "Old data files              Delete old files"
    wait_for "Release of the data         $1"
    wait_for "F10 Convert  ESC Close"
}

# Once the conversion ran, from the main menu: the customer editor opens
# OLD1 as stored, and Esc leaves it without a question; then the program
# ends. The conversion and the check of the data files that follows it are
# long work: the menu may take a while to come back on a busy machine.
customers_and_leave() {
    wait_seconds=120 wait_for "Main Menu"
    wait_for "Older Store"
    send 1 2 0 Enter
    wait_for "Customers  Page 1 of 2"
    send O L D 1 Enter
    wait_for "Code:       OLD1"
    wait_for "Older Customer"
    send Escape
    leave_program
}

# The folder is of this release: the headless export opens it.
converted() {
    "$1/bwpos" export --company "$2" 10 "$work/out.csv" >"$work/export.log" 2>&1 &&
        grep -q '"OLD1",.*"Older Customer"' "$work/out.csv" ||
        { echo "FAILED: $2 was not converted"; cat "$work/export.log"; fail=1; }
}

n=0
for row in "${cases[@]}"; do
    read -r code route release <<<"$row"
    n=$((n + 1))
    [ "$only" = "  " ] || [[ "$only" == *" $code "* ]] || continue
    echo "code $code, $route"
    prog=$work/prog$n
    folder=$work/older$n
    install_program "$bin" "$prog" || exit 1
    case $route in
    start)
        older "$prog" "$folder" "$code"
        start "$prog/bwpos"
        conversion_screen "$release"
        send F10 Escape
        wait_for "The conversion was stopped before any file was replaced."
        send Enter
        wait_for "DEMO-ENDED 5"
        # the line wraps at the terminal's edge wherever the folder's name ends
        # it, inside a word or at a space: compared without its blanks
        tr -d ' \n' <<<"$screen" |
            grep -q "wasnotopened:itsdataisofanearlierreleaseandwasnotconverted" ||
            { echo "FAILED: the program did not say why the company was not opened"; echo "$screen"; fail=1; }
        start "$prog/bwpos"
        conversion_screen "$release"
        send F10
        customers_and_leave
        ;;
    list)
        "$prog/bwpos" demo "$work/demo$n" >"$work/demo.log" 2>&1 ||
            { echo "the demo company was not made"; cat "$work/demo.log"; exit 1; }
        install_program "$bin" "$work/maker" || exit 1
        older "$work/maker" "$folder" "$code"
        start "$prog/bwpos"
        wait_for "Main Menu"
        for attempt in stop convert; do
            wait_for "Main Menu"
            send 1 1 0 Enter
            wait_for "Open Company"
            send F8
            wait_for "Create a Company"
            # the window ends above the key bar: its bottom border is seen
            sed -n 22p <<<"$screen" | grep -q '^    mqqq' ||
                { echo "FAILED: the new-company window runs under the key bar"; echo "$screen"; fail=1; }
            send "Older Store" Enter "$folder" F10
            wait_for "This folder holds data of an earlier release."
            send Enter
            conversion_screen "$release"
            if [ $attempt = stop ]; then
                send F10 Escape
                wait_for "The conversion was stopped before any file was replaced."
                send Enter
                wait_for "Open Company"
                wait_for "!Older Store"
                send Escape
            else
                send F10
            fi
        done
        customers_and_leave
        ;;
    esac
    converted "$prog" "$folder"
done
[ $fail = 0 ] && echo "conversion check passed"
exit $fail
