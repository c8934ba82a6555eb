#!/bin/bash
# Two station users of one group on a fresh install (cmake --install into a
# scratch prefix, README's shared-install recipe applied), as a store uses
# it: each makes a company; passwords are put in force on North; the second
# clerk, signed in, copies North's set-up, the copy says it has no
# password, the first clerk sets one with 150 in the copy and the next
# opening of the copy asks Sign In; the first clerk's station leaves North
# for South with 110 and the second clerk's restore of North then runs; the
# second clerk's station loses its terminal while it runs in a session of
# its own (as under `su`), ends within seconds, and the first clerk's
# restore of North then runs. Every file either leaves in the store is the
# group's to read and write.
#   tests/install/shared_stations_check.sh BUILD-FOLDER
# Exits 77 (skipped) when not run as root (the users are made by ids), or
# setpriv, setsid or tmux is missing.
set -u
build=${1:?the build folder}
[ "$(id -u)" = 0 ] || { echo "two users of one group are made as root: skipped"; exit 77; }
for tool in setpriv setsid tmux; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
. "$(dirname "$0")/../support/tmux_check.sh"
chmod 755 "$work"
group=64770
clerk_a=64771
clerk_b=64772
prefix=$work/opt
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { echo "the install failed"; tail -5 "$work/install.log"; exit 1; }
program=$(readlink -f "$prefix/bin/bwpos")
lib=$(dirname "$program")
# README: the base folders, then the folder of the companies
chgrp -R "$group" "$lib/RAZAVUR" "$lib/ROVAZERI" &&
    chmod -R g+w "$lib/RAZAVUR" "$lib/ROVAZERI" &&
    chmod g+s "$lib/RAZAVUR" "$lib/ROVAZERI" ||
    { echo "the base folders were not given to the group"; exit 1; }
store=$work/srv/pos
mkdir -p "$store" && chgrp "$group" "$store" && chmod 2770 "$store" ||
    { echo "the store folder was not made"; exit 1; }
north=$store/north
copy=$store/copy

as() {  # clerk, command... (umask 007; a group of the clerk's own first, and the stations' group)
    local who=$1
    shift
    (umask 007 && setpriv --reuid="$who" --regid="$who" --groups="$group" "$@")
}
# A headless run: clerk, company, user, password, script (printf escapes),
# command; the exit status in $status, the output in $work/run.log.
headless() {
    printf "$5" >"$work/script.txt"
    chmod 644 "$work/script.txt"
    status=0
    as "$1" "$program" --company "$2" --user "$3" --password "$4" --script "$work/script.txt" "$6" \
        >"$work/run.log" 2>&1 || status=$?
}
station() {  # clerk, arguments of the program: a station in the terminal
    local who=$1
    shift
    umask 007  # the terminal's server, and the station, take it
    tmux_start "$(command -v setpriv)" --reuid="$who" --regid="$who" --groups="$group" "$@"
    umask 022
}
station_pid() { pgrep -P "$(tm list-panes -t "$session" -F '#{pane_pid}')" bwpos; }
sign_in() {
    wait_for "Sign In"
    send -l "$1"
    send Enter
    send -l "$2"
    send F10
    wait_for "Main Menu"
}
save_terms() {  # code: a save at 133, then back at the menu
    send 1 3 3 Enter
    wait_for "Terms Codes"
    send -l "$1"
    send Enter
    send -l "Terms $1"
    send F10
    wait_for "Saved."
    send Escape
    wait_for "Main Menu"
}
restore='field 1 Restore\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n'

as $clerk_a "$program" create-company "$north" "North" >"$work/make.log" 2>&1 &&
    as $clerk_b "$program" create-company "$store/south" "South" >"$work/make.log" 2>&1 ||
    { echo "the companies were not made: $(tail -1 "$work/make.log")"; exit 1; }

# North: a clerk with every right, a supervisor password, passwords in force
station $clerk_a "$program" --company "$north"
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
headless $clerk_a "$north" x x 'field 1 BOSS\nfield 2 BOSS\nkey F10\n' 150
headless $clerk_a "$north" x x 'field 2 Yes\nkey Enter\nfield 14 \nkey F10\n' system-options
[ $status = 0 ] || { echo "passwords were not put in force: $(tail -1 "$work/run.log")"; exit 1; }
headless $clerk_b "$north" CLERK abc 'key F10\nanswer Yes\nanswer Continue\n' 112
[ $status = 0 ] || { echo "North was not backed up: $(tail -1 "$work/run.log")"; exit 1; }

# ---- the copy: made by the second clerk signed in, given a password by the first
headless $clerk_b "$north" CLERK abc \
    "key Enter\nfield 1 Copy of North\nfield 2 $copy\nfield 3 Set-up\nkey F10\nkey F10\n" 111
[ $status = 0 ] && grep -qF "The copy has no users and no supervisor password" "$work/run.log" ||
    { echo "FAILED: the copy was not made, or did not say it has no password (exit $status)"; tail -3 "$work/run.log"; fail=1; }
headless $clerk_a "$copy" "" "" 'field 1 COPYPW\nfield 2 COPYPW\nkey F10\n' 150
[ $status = 0 ] || { echo "FAILED: 150 in the copy (exit $status): $(tail -1 "$work/run.log")"; fail=1; }
station $clerk_b "$program" --company "$copy"
wait_either "Sign In" "Main Menu" 100
[ $shown = 1 ] || { echo "FAILED: the copy opened without Sign In after 150 set a password"; echo "$screen"; fail=1; }
sign_in HEADKEEPER COPYPW
tm kill-server 2>/dev/null

# ---- a station leaves North for South with 110; the other clerk's restore runs
station $clerk_a "$program" --company "$north"
sign_in CLERK abc
save_terms T1
send 1 1 0 Enter
wait_for "Open Company"
send Down Enter
wait_for "South"
wait_for "Main Menu"
headless $clerk_b "$north" CLERK abc "$restore" 112
[ $status = 0 ] || { echo "FAILED: the restore after the station left North with 110 (exit $status): $(tail -1 "$work/run.log")"; fail=1; }
tm kill-server 2>/dev/null

# ---- a station in a session of its own (as under su) loses its terminal
station $clerk_b "$(command -v setsid)" -w "$program" --company "$north"
sign_in CLERK abc
save_terms T2
pid=$(station_pid)
[ -n "$pid" ] || { echo "FAILED: no station found"; fail=1; }
headless $clerk_a "$north" CLERK abc "$restore" 112
[ $status = 33 ] || { echo "FAILED: a restore ran under the station (exit $status)"; fail=1; }
tm kill-server 2>/dev/null
for _ in $(seq "$(scaled 100)"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAILED: the station goes on 5 seconds after its terminal went away"
    kill -9 "$pid"
    fail=1
fi
headless $clerk_a "$north" CLERK abc "$restore" 112
[ $status = 0 ] || { echo "FAILED: the restore after the station's terminal went away (exit $status): $(tail -1 "$work/run.log")"; fail=1; }

others=$(find "$store" "$lib/RAZAVUR" "$lib/ROVAZERI" \( ! -group "$group" -o ! -perm -g+rw \) -printf '%M %u:%g %p\n')
[ -z "$others" ] || { echo "FAILED: files the group may not read and write:"; echo "$others"; fail=1; }
[ $fail = 0 ] && echo "shared stations check passed"
exit $fail
