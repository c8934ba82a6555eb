#!/bin/bash
# A restore never replaces a company a station is inside, and a station
# never leaves the company unopenable to the others, with passwords in
# force (a terms code saved at 133 is then a transaction over several
# files, which keeps the station's place in the folder's marker file):
#   - a station signed in that has saved waits at its menu: a headless
#     restore in another process is refused (exit 33) with the line an open
#     file gives; the station saves again and stays on the screen: the
#     company opens in every other process, also once it is killed;
#   - the station restores the company itself, saves after it and stays on
#     the screen: the company opens elsewhere, also once it is killed;
#   - a station killed with its save's marks in the files, the folder's
#     logs lost: the company cannot be opened, and a headless restore puts
#     the backup back over it without opening that data.
#   tests/host/restore_station_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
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
# the company opens in another process: `files` lists its files
opens() {
    "$prog/bwpos" files --company "$shop" >"$work/files.log" 2>&1 ||
        { echo "FAILED: the company does not open $1: $(tail -1 "$work/files.log")"; fail=1; }
}
station_pid() { pgrep -P "$(tm list-panes -t "$session" -F '#{pane_pid}')" bwpos; }
kill_station() {
    local pid
    pid=$(station_pid)
    [ -n "$pid" ] || { echo "FAILED: no station to kill"; fail=1; return; }
    kill -9 "$pid"
    for _ in $(seq "$(scaled 100)"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    tm kill-server 2>/dev/null
}
sign_in() {
    tmux_start "$prog/bwpos"
    wait_for "Sign In"
    send -l CLERK
    send Enter
    send -l abc
    send F10
    wait_for "Main Menu"
}
terms() {  # saves a terms code at 133 and stays on the screen
    send 1 3 3 Enter
    wait_for "Terms Codes"
    send -l "$1"
    send Enter
    send -l "Terms $1"
    send F10
    wait_for "Saved."
}

# a clerk with every right, then passwords in force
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

# ---- another process restores while a station that saved waits at its menu
sign_in
terms T1
send Escape
wait_for "Main Menu"
headless 112 "$restore" CLERK abc
[ $status = 33 ] || { echo "FAILED: the restore replaced a company a station is inside (exit $status)"; tail -2 "$work/run.log"; fail=1; }
grep -qF "The company in $shop is open at another station. Close the company there, then try again." \
    "$work/run.log" || { echo "FAILED: the refusal does not say the company is open"; tail -2 "$work/run.log"; fail=1; }
terms T2
opens "while a station stays on a screen after its save"
kill_station
opens "once that station was killed"

# ---- the station restores the company itself and works on
sign_in
terms T3
send Escape
wait_for "Main Menu"
send 1 1 2 Enter
wait_for "Backup and Restore"
send Space
wait_for "Restore copies it back"
send Enter
send F10
wait_for "It will be replaced by the backup"
send y
wait_for "The data now in that folder is lost"
send y
wait_seconds=20 wait_for "The copy of the data is complete."
send Enter
wait_for "Main Menu"
terms T4
opens "while the restoring station stays on a screen after its save"
kill_station
opens "once the restoring station was killed"

# ---- a company whose marks no log of its folder vouches for
sign_in
terms T5
kill_station
rm -f "$shop"/.recman-tx-log-* "$shop"/.recman-tx-markers
if "$prog/bwpos" files --company "$shop" >"$work/files.log" 2>&1; then
    echo "the lost logs left the company openable: nothing to restore over"; fail=1
fi
# (data that cannot be read is no current data: only the replace question)
headless 112 'field 1 Restore\nkey F10\nanswer Yes\nanswer Continue\n' CLERK abc
[ $status = 0 ] || { echo "FAILED: the company left with unvouched marks was not restored over (exit $status)"; tail -2 "$work/run.log"; fail=1; }
opens "after the restore over unvouched marks"
[ $fail = 0 ] && echo "restore station check passed"
exit $fail
