#!/bin/bash
# Two station users of one group share a company set up as README says
# (the folder that holds the company and the company folder the group's,
# set-group-id, umask 007): what one clerk backs up the other restores, and
# the restored company keeps the group and mode of the folder it replaced,
# so the first clerk works on in it; a restore by root keeps the group and
# mode of every file and folder it brings back.
#   tests/host/group_restore_check.sh <build>/bin
# Exits 77 (skipped) when not run as root (the users are made by ids) or
# setpriv is missing.
set -u
bin=${1:?folder of the built program}
[ "$(id -u)" = 0 ] || { echo "two users of one group are made as root: skipped"; exit 77; }
command -v setpriv >/dev/null 2>&1 || { echo "setpriv is not installed: skipped"; exit 77; }
. "$(dirname "$0")/../support/tmux_check.sh"
group=64720
clerk_a=64721
clerk_b=64722
chmod 755 "$work"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
store=$work/store
shop=$store/shop
"$prog/bwpos" create-company "$shop" "Shop X" >"$work/make.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/make.log"; exit 1; }
chgrp -R "$group" "$prog/RAZAVUR" "$store" && chmod -R g+w "$prog/RAZAVUR" &&
    chmod 2770 "$store" "$shop" && chmod -R g+rw "$shop"/* ||
    { echo "the store was not shared with the group"; exit 1; }
as() {  # clerk, command... (umask 007, the group's id only)
    local who=$1
    shift
    (umask 007 && setpriv --reuid="$who" --regid="$group" --clear-groups "$@")
}
run() {  # clerk, name, script (printf escapes)
    printf '%b' "$3" >"$work/$2.txt"
    chmod 644 "$work/$2.txt"
    status=0
    as "$1" "$prog/bwpos" --company "$shop" --user "" --password "" --script "$work/$2.txt" 112 \
        >"$work/$2.log" 2>&1 || status=$?
}

run $clerk_a backup "field 4 $store/BACKUP\nkey F10\nanswer Yes\nanswer Continue\n"
[ $status = 0 ] || { echo "FAILED: clerk A did not back up (exit $status)"; tail -2 "$work/backup.log"; fail=1; }
run $clerk_b restore \
    "field 1 Restore\nfield 3 $store/BACKUP\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n"
[ $status = 0 ] || { echo "FAILED: clerk B could not restore clerk A's backup (exit $status)"; tail -2 "$work/restore.log"; fail=1; }
[ "$(stat -c '%g %a' "$shop")" = "$group 2770" ] ||
    { echo "FAILED: the restored folder is $(stat -c '%U:%G %a' "$shop"), not the group's 2770"; fail=1; }
as $clerk_a "$prog/bwpos" files --company "$shop" >"$work/files.log" 2>&1 ||
    { echo "FAILED: clerk A cannot open the restored company: $(tail -1 "$work/files.log")"; fail=1; }

# An administrator (root) restores over a company folder of the group's
# that lies in a folder of root's own (no set-group-id bit to pass the
# group on): every file and folder brought back keeps the group and the mode
# it had, the card set-up folder and its file too.
admin=$work/admin
"$prog/bwpos" create-company "$admin/shop" "Shop Y" >"$work/make-y.log" 2>&1 ||
    { echo "the second company was not made"; cat "$work/make-y.log"; exit 1; }
chgrp -R "$group" "$admin/shop" && chmod 2770 "$admin/shop" && chmod -R g+rw "$admin/shop"/* ||
    { echo "the second company was not shared with the group"; exit 1; }
listing() { (cd "$1" && find . ! -name '*-wal' ! -name '*-shm' -printf '%p %g %m\n' | sort); }
before=$(listing "$admin/shop")
root_run() {  # name, script (printf escapes)
    printf '%b' "$2" >"$work/$1.txt"
    status=0
    "$prog/bwpos" --company "$admin/shop" --user "" --password "" --script "$work/$1.txt" 112 \
        >"$work/$1.log" 2>&1 || status=$?
}
root_run admin-backup "field 4 $admin/BACKUP\nkey F10\nanswer Yes\nanswer Continue\n"
[ $status = 0 ] || { echo "FAILED: root did not back up (exit $status)"; tail -2 "$work/admin-backup.log"; fail=1; }
root_run admin-restore \
    "field 1 Restore\nfield 3 $admin/BACKUP\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n"
[ $status = 0 ] || { echo "FAILED: root did not restore (exit $status)"; tail -2 "$work/admin-restore.log"; fail=1; }
changed=$(comm -23 <(echo "$before") <(listing "$admin/shop"))
[ -z "$changed" ] ||
    { echo "FAILED: what the restore brought back lost its group or mode:"; echo "$changed"; listing "$admin/shop" | grep -F -e authorizer -e ' 0 '; fail=1; }
[ $fail = 0 ] && echo "group restore check passed"
exit $fail
