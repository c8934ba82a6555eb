#!/bin/bash
# A station whose terminal goes away ends within seconds and lets go of
# the company, so that a restore of it then runs. Passwords are in force
# and the station has saved a terms code at 133 (a transaction over
# several files: the station holds its place in the folder's marker file).
# The terminal goes away with the hangup reaching the station, and without
# it (the station in a session of its own, as under another user's `su`:
# its reads and writes on the terminal fail), at the Main Menu after a save
# and at the Sign In box. While the station waits, a restore is refused
# with the line that names the company. A station at its menu after a save
# that opens another company with 110 lets go of the one it left: a restore
# of that one then runs; one that opens the same company again keeps it.
#   tests/host/station_leaves_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
command -v setsid >/dev/null 2>&1 || { echo "setsid is not installed: skipped"; exit 77; }
prog=$work/prog
shop=$work/shop
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" create-company "$shop" "Shop X" >"$work/make.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/make.log"; exit 1; }
headless() {  # command, script (printf escapes), user, password
    printf "$2" >"$work/script.txt"
    status=0
    "$prog/bwpos" --company "$shop" --user "$3" --password "$4" --script "$work/script.txt" "$1" \
        >"$work/run.log" 2>&1 || status=$?
}
station_pid() { pgrep -P "$(tm list-panes -t "$session" -F '#{pane_pid}')" bwpos; }

# a clerk with every right, then passwords in force, and a backup
tmux_start "$prog/bwpos"
wait_for "Main Menu"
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
tm kill-server 2>/dev/null
headless 150 'field 1 BOSS\nfield 2 BOSS\nkey F10\n' x x
headless system-options 'field 2 Yes\nkey Enter\nfield 14 \nkey F10\n' x x
[ $status = 0 ] || { echo "passwords were not put in force"; cat "$work/run.log"; exit 1; }
headless 112 'key F10\nanswer Yes\nanswer Continue\n' CLERK abc
[ $status = 0 ] || { echo "the company was not backed up"; tail -3 "$work/run.log"; exit 1; }
restore='field 1 Restore\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n'

# how the station runs | where it waits when its terminal goes away
cases=(
    "own session|menu"
    "own session|sign in"
    "terminal's session|menu"
)
n=0
for c in "${cases[@]}"; do
    how=${c%%|*} where=${c#*|}
    n=$((n + 1))
    if [ "$how" = "own session" ]; then tmux_start "$(command -v setsid)" -w "$prog/bwpos"; else tmux_start "$prog/bwpos"; fi
    wait_for "Sign In" || continue
    if [ "$where" = menu ]; then
        send -l CLERK
        send Enter
        send -l abc
        send F10
        wait_for "Main Menu"
        send 1 3 3 Enter
        wait_for "Terms Codes"
        send -l "T$n"
        send Enter
        send -l "Terms $n"
        send F10
        wait_for "Saved."
        send Escape
        wait_for "Main Menu"
    fi
    pid=$(station_pid)
    [ -n "$pid" ] || { echo "FAILED ($c): no station found"; fail=1; continue; }
    # while it waits there, a restore is refused, naming the company
    headless 112 "$restore" CLERK abc
    [ $status = 33 ] || { echo "FAILED ($c): the restore ran under the station (exit $status)"; fail=1; }
    grep -qF "The company in $shop is open at another station. Close the company there, then try again." \
        "$work/run.log" || { echo "FAILED ($c): the refusal does not name the company"; tail -2 "$work/run.log"; fail=1; }
    tm kill-server 2>/dev/null
    for _ in $(seq "$(scaled 100)"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAILED ($c): the station goes on 5 seconds after its terminal went away"
        ps -o pid,stat,pcpu,args -p "$pid"
        kill -9 "$pid"
        fail=1
        continue
    fi
    headless 112 "$restore" CLERK abc
    [ $status = 0 ] || { echo "FAILED ($c): the restore after the station ended (exit $status)"; tail -2 "$work/run.log"; fail=1; }
done
# ---- a station that opens another company with 110 lets go of the one left
"$prog/bwpos" create-company "$work/other" "Other Y" >"$work/make.log" 2>&1 ||
    { echo "the other company was not made"; cat "$work/make.log"; exit 1; }
# the company 110 opens (the list starts on Shop X's row) | the exit of a restore of Shop X then
for c in "Other Y|0" "Shop X|33"; do
    name=${c%%|*} want=${c#*|}
    n=$((n + 1))
    tmux_start "$prog/bwpos"
    wait_for "Sign In" || continue
    send -l CLERK
    send Enter
    send -l abc
    send F10
    wait_for "Main Menu"
    send 1 3 3 Enter
    wait_for "Terms Codes"
    send -l "T$n"
    send Enter
    send -l "Terms $n"
    send F10
    wait_for "Saved."
    send Escape
    wait_for "Main Menu"
    send 1 1 0 Enter
    wait_for "Open Company"
    [ "$name" = "Shop X" ] || send Up
    send Enter
    wait_either "Sign In" "Main Menu" 100
    if [ $shown = 1 ]; then
        send -l CLERK
        send Enter
        send -l abc
        send F10
    fi
    wait_for "Main Menu"
    wait_for "$name"
    headless 112 "$restore" CLERK abc
    [ $status = "$want" ] ||
        { echo "FAILED (110 to $name): a restore of Shop X exits $status, not $want"; tail -2 "$work/run.log"; fail=1; }
    tm kill-server 2>/dev/null
done
[ $fail = 0 ] && echo "station leaves check passed"
exit $fail
