#!/bin/bash
# A terminal station whose company a backup or restore at another station
# holds: one box names the company and what holds it, without an error
# window for each file.
#   - a station that starts during the hold: Esc on the box leaves at once
#     with the line that says so (exit status 29), also when the hold has
#     ended before the box is dismissed;
#   - a station already signed in: a command, or a screen of the program's
#     own, met during the hold shows the one box and goes back to the menu;
#     once the hold has ended the command opens as ever.
#   tests/host/held_company_check.sh <build>/bin
# Exits 77 (skipped) when tmux or python3 is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" create-company "$work/shop" "Shop X" >"$work/create.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/create.log"; exit 1; }

# The hold a backup or restore takes: a write lock on the byte the record
# manager read-locks while a file is open, on every data file.
holder=""
hold() {
    rm -f "$work/hold.log"
    python3 - "$work/shop" >"$work/hold.log" 2>&1 <<'PY' &
import fcntl, glob, os, sys, time
fds = []
for path in sorted(glob.glob(sys.argv[1] + "/*.DB")):
    fd = os.open(path, os.O_RDWR)
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, (1 << 40) - 1, 0)
    fds.append(fd)
print("held", len(fds), flush=True)
time.sleep(600)
PY
    holder=$!
    for _ in $(seq "$(scaled 100)"); do grep -q held "$work/hold.log" && break; sleep 0.1; done
    grep -q held "$work/hold.log" || { echo "the company could not be held"; cat "$work/hold.log"; release; exit 1; }
}
release() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
    holder=""
}
trap 'release; tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

# ---- starting during the hold
hold
tmux_start "$prog/bwpos"
wait_for "[Company in use]"
wait_for "The company \"Shop X\" in"
# (the box wraps its text at the folder's name, whatever its length)
wait_for "restore running at another station"
send Escape
wait_for "DEMO-ENDED 29"
# the line may wrap at the terminal's edge, where a space at its end is not
# captured
tr -d ' \n' <<<"$screen" | grep -qF "isinuseatanotherstation" ||
    { echo "FAILED: no line saying what holds the company"; echo "$screen"; fail=1; }
# ... and the hold ends while the box is shown: the station met the hold
tm kill-server 2>/dev/null
tmux_start "$prog/bwpos"
wait_for "[Company in use]"
release
send Escape
wait_for "DEMO-ENDED 29"
tr -d ' \n' <<<"$screen" | grep -qF "isinuseatanotherstation" ||
    { echo "FAILED: a hold that ended before the box was dismissed is not named"; echo "$screen"; fail=1; }

# ---- signed in before the hold
tm kill-server 2>/dev/null
tmux_start "$prog/bwpos"
wait_for "Main Menu"
hold
for command in "1 2 0" "9 0 2"; do  # the customers, and the product lookup
    send $command Enter
    wait_for "[Company in use]"
    wait_for "restore running at another station"
    send Enter
    wait_for "Main Menu"
    wait_for "![Company in use]"
    # one box, and nothing after it
    sleep 0.5
    screen=$(tm capture-pane -p -t "$session" 2>/dev/null)
    grep -q "Main Menu" <<<"$screen" && ! grep -qi "error\|status 85\|cannot" <<<"$screen" ||
        { echo "FAILED: more than the one box after command $command"; echo "$screen"; fail=1; }
done
release
send 1 2 0 Enter
wait_for "Customers  Page 1 of 2"
send Escape
leave_program
[ $fail = 0 ] && echo "held company check passed"
exit $fail
