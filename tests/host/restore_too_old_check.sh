#!/bin/bash
# A default company whose data is too old to be converted: at the terminal
# the box offering a restore opens the backup screen in Restore, with no
# box before it, the company's folder as its target; the restore run there
# makes the company current and the program signs in to it.
#   tests/host/restore_too_old_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" create-company "$work/shop" "Old Shop" >"$work/create.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/create.log"; exit 1; }
printf 'field 4 %s\nkey F10\nanswer Yes\nanswer Continue\n' "$work/BACKUP" >"$work/backup.txt"
"$prog/bwpos" --company "$work/shop" --user "" --password "" --script "$work/backup.txt" 112 \
    >"$work/backup.log" 2>&1 || { echo "the company was not backed up"; cat "$work/backup.log"; exit 1; }
# the company's files replaced by those of the oldest release
find "$work/shop" -maxdepth 1 -type f -delete
echo old >"$work/shop/POSACCT.DB"

tmux_start "$prog/bwpos"
wait_for "too old to be converted"
send r
wait_for "Backup and Restore"
grep -qF "Error #" <<<"$screen" && { echo "FAILED: an error box came first"; echo "$screen"; fail=1; }
wait_for "Action        Restore"
wait_for "Target        $work/shop/"
wait_for "Source        $work/BACKUP/"
send F10
wait_for "The data now in that folder is lost"
send y
wait_seconds=20 wait_for "The copy of the data is complete."
send Enter
# the run leaves for the menu with no error box after it
wait_either "Error #" "Main Menu" 100
if [ "$shown" = 1 ]; then
    echo "FAILED: an error box came after the restore"; echo "$screen"; fail=1
    send Escape
fi
wait_for "Main Menu"
wait_for " Old Shop "
leave_program
tm kill-server 2>/dev/null
banner=$("$prog/bwpos" --company "$work/shop" --user "" --password "" 103 2>&1 | grep -m1 'banner')
grep -qF '"Old Shop"' <<<"$banner" || { echo "FAILED: the company was not restored: $banner"; fail=1; }
# headless, the restore over data that cannot be opened tells no error
# before its screen nor after its run
find "$work/shop" -maxdepth 1 -type f -delete
echo old >"$work/shop/POSACCT.DB"
printf 'field 3 %s\nkey F10\nanswer Yes\nanswer Continue\n' "$work/BACKUP" >"$work/restore.txt"
status=0
"$prog/bwpos" --company "$work/shop" --user "" --password "" --script "$work/restore.txt" 112 \
    >"$work/restore.log" 2>&1 || status=$?
[ $status = 0 ] || { echo "FAILED: the headless restore ended $status"; tail -2 "$work/restore.log"; fail=1; }
grep -F "Error #" "$work/restore.log" && { echo "FAILED: the headless restore told an error"; fail=1; }
[ $fail = 0 ] && echo "restore too old check passed"
exit $fail
