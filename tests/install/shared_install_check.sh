#!/bin/bash
# README's recipe for a shared install, tried as written from a fresh
# install (cmake --install into a scratch prefix): the base folders given
# to a group, writable by it and set-group-id, each station user's umask
# 007, the folder that holds the companies the group's. Two users of the
# group each make a company (the first makes the company list), both open
# both, the base files stay the group's, each copy one clerk makes (set-up
# and whole) is the group's to write, and each runs Verify of all files
# on the same company: each one's Verify writes the message log and the
# lists; a log it cannot write is said, and the run exits 33.
#   tests/install/shared_install_check.sh BUILD-FOLDER
# Exits 77 (skipped) when not run as root (the users are made by ids) or
# setpriv is missing.
set -u
build=${1:?the build folder}
[ "$(id -u)" = 0 ] || { echo "two users of one group are made as root: skipped"; exit 77; }
command -v setpriv >/dev/null 2>&1 || { echo "setpriv is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail=0
group=64760
clerk_a=64761
clerk_b=64762
prefix=$work/opt
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { echo "the install failed"; tail -5 "$work/install.log"; exit 1; }
program=$(readlink -f "$prefix/bin/bwpos")
lib=$(dirname "$program")
[ ! -e "$lib/RAZAVUR/BPOSCID.DB" ] || { echo "a fresh install holds a company list"; exit 1; }

# README: the base folders, then the folder of the companies
chgrp -R "$group" "$lib/RAZAVUR" "$lib/ROVAZERI" &&
    chmod -R g+w "$lib/RAZAVUR" "$lib/ROVAZERI" &&
    chmod g+s "$lib/RAZAVUR" "$lib/ROVAZERI" ||
    { echo "the base folders were not given to the group"; exit 1; }
store=$work/srv/pos
mkdir -p "$store" && chgrp "$group" "$store" && chmod 2770 "$store" ||
    { echo "the store folder was not made"; exit 1; }

as() {  # clerk, command... (umask 007; a group of the clerk's own first,
        # as a user is made, and the stations' group besides)
    local who=$1
    shift
    (umask 007 && setpriv --reuid="$who" --regid="$who" --groups="$group" "$@")
}

as $clerk_a "$program" create-company "$store/north" "North" >"$work/north.log" 2>&1 ||
    { echo "FAILED: the first clerk could not make a company: $(tail -1 "$work/north.log")"; fail=1; }
as $clerk_b "$program" create-company "$store/south" "South" >"$work/south.log" 2>&1 ||
    { echo "FAILED: the second clerk could not make a company: $(tail -1 "$work/south.log")"; fail=1; }
for who in $clerk_a $clerk_b; do
    for company in north south; do
        as $who "$program" --company "$store/$company" --user "" --password "" 103 \
            >"$work/open.log" 2>&1 ||
            { echo "FAILED: user $who cannot open $company: $(tail -1 "$work/open.log")"; fail=1; }
    done
done
others=$(find "$lib/RAZAVUR" "$lib/ROVAZERI" ! -group "$group")
[ -z "$others" ] || { echo "FAILED: base files left the group:"; echo "$others"; fail=1; }

# Each copy of North the first clerk makes (111) is the group's to write,
# every file of it, and the second clerk opens it
for mode in Set-up "All data"; do
    copy="$store/copy-${mode%% *}"
    printf 'key Enter\nfield 1 Copy %s\nfield 2 %s\nfield 3 %s\nkey F10\nkey F10\n' "${mode%% *}" "$copy" "$mode" \
        >"$work/copy.txt"
    chmod 644 "$work/copy.txt"
    as $clerk_a "$program" --company "$store/north" --user "" --password "" --script "$work/copy.txt" 111 \
        >"$work/copy.log" 2>&1 ||
        { echo "FAILED: the $mode copy was not made: $(tail -1 "$work/copy.log")"; fail=1; continue; }
    unwritable=$(find "$copy" \( ! -group "$group" -o ! -perm -g+rw \) -printf '%M %p\n')
    [ -z "$unwritable" ] || { echo "FAILED: the $mode copy holds files its group may not write:"; echo "$unwritable"; fail=1; }
    as $clerk_b "$program" --company "$copy" --user "" --password "" 103 >"$work/open.log" 2>&1 ||
        { echo "FAILED: user $clerk_b cannot open the $mode copy: $(tail -1 "$work/open.log")"; fail=1; }
done

# Verify of all files on North, by each clerk in turn
printf 'type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n' \
    >"$work/verify.txt"
chmod 644 "$work/verify.txt"
logged=0
for who in $clerk_a $clerk_b; do
    touch "$work/before-$who"
    status=0
    as $who "$program" --company "$store/north" --user "" --password "" --script "$work/verify.txt" 113 \
        >"$work/verify-$who.log" 2>&1 || status=$?
    [ $status = 0 ] && grep -qF "The verification is done." "$work/verify-$who.log" ||
        { echo "FAILED: user $who's Verify (exit $status): $(tail -1 "$work/verify-$who.log")"; fail=1; }
    # it wrote its lists, and the message log grew
    for list in versale.txt verquote.txt; do
        [ -n "$(find "$store/north/$list" -newer "$work/before-$who" 2>/dev/null)" ] &&
            grep -q . "$store/north/$list" ||
            { echo "FAILED: user $who's Verify did not write $list"; ls -ln "$store/north" | grep -i ver; fail=1; }
    done
    now=$(stat -c %s "$store/north/MSGLOG.TXT" 2>/dev/null || echo 0)
    [ "$now" -gt "$logged" ] ||
        { echo "FAILED: user $who's Verify wrote nothing to MSGLOG.TXT"; ls -ln "$store/north/MSGLOG.TXT"; fail=1; }
    logged=$now
done
# A log another clerk's narrower umask left (0640): the second clerk's
# Verify says it cannot write it, naming it, and exits 33
chown $clerk_a "$store/north/MSGLOG.TXT" && chmod 640 "$store/north/MSGLOG.TXT"
status=0
as $clerk_b "$program" --company "$store/north" --user "" --password "" --script "$work/verify.txt" 113 \
    >"$work/verify-unwritten.log" 2>&1 || status=$?
[ $status = 33 ] && grep -qF "$store/north/MSGLOG.TXT cannot be written: Permission denied" "$work/verify-unwritten.log" ||
    { echo "FAILED: a message log Verify could not write was not said (exit $status): $(tail -1 "$work/verify-unwritten.log")"; fail=1; }
[ $fail = 0 ] && echo "shared install check passed"
exit $fail
