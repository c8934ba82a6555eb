#!/bin/bash
# Two companies of one program folder keep their backups in one folder: at
# the terminal, a restore of the other company's backup asks a question
# naming both before any question about replacing the data, with No
# preselected; No (Enter) leaves the company as it was and says so in one
# line naming both, Yes restores.
#   tests/host/restore_company_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
for c in "x|Shop X" "y|Shop Y"; do
    "$prog/bwpos" create-company "$work/shop${c%%|*}" "${c#*|}" >"$work/create.log" 2>&1 ||
        { echo "the company was not made"; cat "$work/create.log"; exit 1; }
done
printf 'field 4 %s\nkey F10\nanswer Yes\nanswer Continue\n' "$work/BACKUP" >"$work/backup.txt"
"$prog/bwpos" --company "$work/shopy" --user "" --password "" --script "$work/backup.txt" 112 \
    >"$work/backup.log" 2>&1 || { echo "Shop Y was not backed up"; cat "$work/backup.log"; exit 1; }
banner() { "$prog/bwpos" --company "$work/shopx" --user "" --password "" 103 2>&1 | grep -m1 'banner'; }

# Shop X, the default company, restored from the folder Shop Y's backup is in
restore() {
    tmux_start "$prog/bwpos"
    wait_for "Main Menu"
    send 1 1 2 Enter
    wait_for "Backup and Restore"
    send Space
    wait_for "Restore copies it back"
    # a restore reads from the backup folder
    send Enter
    wait_for "Source        $work/BACKUP"
    send F10
    wait_for "This backup holds \"Shop Y\""
    wait_for "not \"Shop X\""
    if grep -qF -e "It will be replaced by the backup" -e "The data now in that folder is lost" \
        <<<"$screen"; then
        echo "FAILED: a replace question came before the company's"; fail=1
    fi
    send "$1"
}

# Enter takes the preselected answer: No
restore Enter
wait_for "Nothing was restored: the backup holds \"Shop Y\", not \"Shop X\"."
tm kill-server 2>/dev/null
grep -qF '"Shop X"' <<<"$(banner)" || { echo "FAILED: Shop X changed: $(banner)"; fail=1; }

restore y
wait_for "It will be replaced by the backup"
send y
wait_for "The data now in that folder is lost"
send y
wait_seconds=20 wait_for "The copy of the data is complete."
tm kill-server 2>/dev/null
grep -qF '"Shop Y"' <<<"$(banner)" || { echo "FAILED: Shop X was not restored: $(banner)"; fail=1; }
[ $fail = 0 ] && echo "restore company check passed"
exit $fail
