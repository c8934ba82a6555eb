#!/bin/bash
# Every company's backups are its own, whatever the folders are called:
#   - three companies side by side in one folder are backed up in turn with
#     the backup screen's defaults (BACKUP/ beside them, one folder for the
#     three) and each restores, with the defaults, its own backup;
#   - two program folders standing in for two stations with the same
#     install path: "North" at same/store is backed up into a shared folder,
#     its folder is moved away and "South" is made at the same path; a
#     restore of South from the shared folder is refused, naming both
#     companies (exit status 33) before any question about replacing the
#     data, and South stays as it was; with
#     --restore-other-company it takes North's backup;
#   - South's own backup restores at a third station whose list does not
#     hold South;
#   - a company renamed in its company information after a station listed
#     it is named in its backup as it names itself, and the backup restores
#     as its own at that station and at one whose list does not hold it.
#   tests/host/own_backups_check.sh <build>/bin
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
export LC_ALL=C.UTF-8
stores="$work/Magasins"

# A headless run of command 112 with the script (printf escapes) over the
# company; the exit status in $status, the output in $work/NAME.log.
run() {
    local program=$1 name=$2 company=$3 script=$4
    shift 4
    printf '%b' "$script" >"$work/$name.txt"
    status=0
    "$program/bwpos" --company "$company" --user "" --password "" --script "$work/$name.txt" "$@" \
        >"$work/$name.log" 2>&1 || status=$?
}
banner() {
    "$1/bwpos" --company "$2" --user "" --password "" 103 2>&1 | grep -m1 '^banner'
}
backup='key F10\nanswer Yes\nanswer Continue\n'
restore='field 1 Restore\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n'

# ---- three companies side by side
prog=$work/prog
install_program "$bin" "$prog" || exit 1
for c in A B C; do
    "$prog/bwpos" create-company "$stores/Shop $c" "Shop $c" >"$work/create.log" 2>&1 ||
        { echo "the company was not made"; cat "$work/create.log"; exit 1; }
done
for c in A B C; do
    run "$prog" "backup-$c" "$stores/Shop $c" "$backup" 112
    [ $status = 0 ] || { echo "FAILED: Shop $c was not backed up"; tail -3 "$work/backup-$c.log"; fail=1; }
done
[ "$(ls "$stores"/BACKUP/POS-*.tgz 2>/dev/null | wc -l)" = 3 ] ||
    { echo "FAILED: the three backups are not in BACKUP/ beside the companies"; ls -la "$stores"; fail=1; }
# each company's own backup, the newest one of the folder first
for c in C A B; do
    printf 'type C%s\nkey Enter\ntype Later\nkey F10\nkey Esc\n' "$c" >"$work/later.txt"
    "$prog/bwpos" --company "$stores/Shop $c" --user "" --password "" --script "$work/later.txt" 120 \
        >"$work/later-$c.log" 2>&1
    run "$prog" "restore-$c" "$stores/Shop $c" "$restore" 112
    [ $status = 0 ] || { echo "FAILED: Shop $c did not restore its backup (exit $status)"; tail -3 "$work/restore-$c.log"; fail=1; }
    grep -qF "Restoring the backup of \\\"Shop $c\\\"" "$work/restore-$c.log" ||
        { echo "FAILED: Shop $c did not take its own backup"; grep -i "restor" "$work/restore-$c.log" | head -3; fail=1; }
    grep -qF "\"Shop $c\"" <<<"$(banner "$prog" "$stores/Shop $c")" ||
        { echo "FAILED: Shop $c holds another company: $(banner "$prog" "$stores/Shop $c")"; fail=1; }
    "$prog/bwpos" export --company "$stores/Shop $c" 10 "$work/customers-$c.csv" >/dev/null 2>&1
    grep -qs "^\"C$c\"," "$work/customers-$c.csv" &&
        { echo "FAILED: Shop $c kept the customer made after its backup"; fail=1; }
done

# ---- a company made where another was, at another station
north=$work/north-station
south=$work/south-station
install_program "$bin" "$north" || exit 1
install_program "$bin" "$south" || exit 1
"$north/bwpos" create-company "$work/same/store" "North" >"$work/create.log" 2>&1 ||
    { echo "North was not made"; cat "$work/create.log"; exit 1; }
run "$north" backup-north "$work/same/store" "field 4 $work/shared\n$backup" 112
[ $status = 0 ] || { echo "FAILED: North was not backed up"; tail -3 "$work/backup-north.log"; fail=1; }
mv "$work/same/store" "$work/north-moved"
"$south/bwpos" create-company "$work/same/store" "South" >"$work/create.log" 2>&1 ||
    { echo "South was not made"; cat "$work/create.log"; exit 1; }
run "$south" restore-south "$work/same/store" \
    "field 1 Restore\nfield 3 $work/shared\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n" 112
[ $status = 33 ] || { echo "FAILED: North's backup restored over South (exit $status)"; tail -3 "$work/restore-south.log"; fail=1; }
grep -qF 'the backup holds "North"' "$work/restore-south.log" && grep -qF 'not "South"' "$work/restore-south.log" ||
    { echo "FAILED: the refusal does not name both companies"; tail -3 "$work/restore-south.log"; fail=1; }
# refused before the restore asks whether to replace the data
if grep -qF -e "It will be replaced by the backup" -e "Replace the data in" "$work/restore-south.log"; then
    echo "FAILED: a replace question came before the refusal of another company's backup"; fail=1
fi
grep -qF '"South"' <<<"$(banner "$south" "$work/same/store")" ||
    { echo "FAILED: South changed: $(banner "$south" "$work/same/store")"; fail=1; }
# South's own backup, restored at a third station whose list does not hold
# South: the company folder itself says whose it is, so it is South's own
third=$work/third-station
install_program "$bin" "$third" || exit 1
run "$south" backup-south "$work/same/store" "field 4 $work/south-backups\n$backup" 112
[ $status = 0 ] || { echo "FAILED: South was not backed up"; tail -3 "$work/backup-south.log"; fail=1; }
run "$third" restore-own "$work/same/store" \
    "field 1 Restore\nfield 3 $work/south-backups\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n" 112
[ $status = 0 ] || { echo "FAILED: South's own backup was refused at a station whose list does not hold South (exit $status)"; tail -3 "$work/restore-own.log"; fail=1; }
grep -qF 'Restoring the backup of \"South\"' "$work/restore-own.log" ||
    { echo "FAILED: South's own backup was not taken as its own"; grep -i "restor" "$work/restore-own.log" | head -3; fail=1; }
run "$south" restore-named "$work/same/store" \
    "field 1 Restore\nfield 3 $work/shared\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n" \
    --restore-other-company 112
[ $status = 0 ] || { echo "FAILED: North's backup named was not restored (exit $status)"; tail -3 "$work/restore-named.log"; fail=1; }
grep -qF '"North"' <<<"$(banner "$south" "$work/same/store")" ||
    { echo "FAILED: North's backup is not in South's folder: $(banner "$south" "$work/same/store")"; fail=1; }
# ---- a company renamed in its company information after a station listed
# it: its backup names the company as the company itself does, and
# restores as its own at that station and at one whose list does not hold it
"$north/bwpos" create-company "$work/renamed" "Listed Name" >"$work/create.log" 2>&1 ||
    { echo "the renamed company was not made"; cat "$work/create.log"; exit 1; }
run "$north" rename "$work/renamed" 'field 1 Own Name\nkey F10\n' 141
[ $status = 0 ] || { echo "the company was not renamed"; tail -3 "$work/rename.log"; exit 1; }
run "$north" backup-renamed "$work/renamed" "field 4 $work/renamed-backups\n$backup" 112
[ $status = 0 ] || { echo "FAILED: the renamed company was not backed up"; tail -3 "$work/backup-renamed.log"; fail=1; }
recorded=$(tar -xzOf "$(ls "$work"/renamed-backups/POS-*.tgz | head -1)" BACKUP.INF 2>/dev/null | grep '^company=')
[ "$recorded" = "company=Own Name" ] ||
    { echo "FAILED: the backup names the company \"${recorded#company=}\", not as the company does"; fail=1; }
for station in "$north" "$third"; do
    run "$station" restore-renamed "$work/renamed" \
        "field 1 Restore\nfield 3 $work/renamed-backups\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n" 112
    [ $status = 0 ] && grep -qF 'Restoring the backup of \"Own Name\"' "$work/restore-renamed.log" ||
        { echo "FAILED: the renamed company's own backup was not restored as its own at $(basename "$station") (exit $status)"
          grep -i "restor" "$work/restore-renamed.log" | head -3; fail=1; }
done
[ $fail = 0 ] && echo "own backups check passed"
exit $fail
