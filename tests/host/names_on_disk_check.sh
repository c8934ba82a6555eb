#!/bin/bash
# Names on disk in one form, UTF-8, from what is typed to the file system,
# the company list and the screen, tried as a new store owner would with a
# company "Boulangerie Zoë" in ".../Mes Magasins/Boulangerie Zoë" that
# keeps notes on the accented codes ÉCO1 (a customer) and ÉPI (a product):
#   - every folder and file field of the screens (backup and restore, the
#     station's backup folders, copy, the printer's PDF folder, the report
#     layout's file and export file, a company created and one opened from
#     the company list) is typed the folder "Été ß" and used twice: exactly
#     one folder of that UTF-8 name is made, and no name under the scratch
#     folder is anything but UTF-8;
#   - the company backs up and restores with the backup screen's defaults,
#     headless and at the terminal (tmux, 80 x 24), its notes back under
#     their UTF-8 names; an accented letter typed in a lookup's search at
#     the terminal finds its record;
#   - every line the program wrote for all this is UTF-8.
#   tests/host/names_on_disk_check.sh <build>/bin
# Exits 77 (skipped) when tmux or python3 is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }
export LC_ALL=C.UTF-8 PYTHONUTF8=1
prog=$work/prog
out=$work/out
mkdir -p "$out"
install_program "$bin" "$prog" || exit 1
ete="Été ß"
stores="$work/Mes Magasins"
shop="$stores/Boulangerie Zoë"

# A headless run over the company: the script (printf escapes) as its
# events, its transcript and lines in $out/NAME.log; an exit status other
# than $status (0 unless set) is named.
run() {
    local name=$1 script=$2 got=0
    shift 2
    printf '%b' "$script" >"$work/$name.txt"
    "$prog/bwpos" --company "$shop" --user "" --password "" --script "$work/$name.txt" "$@" \
        >"$out/$name.log" 2>&1 || got=$?
    [ "$got" = "${status:-0}" ] ||
        { echo "FAILED: $name (command $*) exit status $got"; tail -5 "$out/$name.log"; fail=1; }
}

# A folder as the backup screen's folder field shows it: its first 59
# characters.
field() { printf '%s' "${1:0:59}"; }

# The names under a folder that are not UTF-8, one a line.
not_utf8() {
    python3 - "$1" <<'PY'
import os, sys
root = os.fsencode(sys.argv[1])
for folder, dirs, files in os.walk(root):
    for name in dirs + files:
        try:
            name.decode("utf-8")
        except UnicodeDecodeError:
            print(repr(os.path.join(folder, name)))
PY
}

"$prog/bwpos" create-company "$shop" "Boulangerie Zoë" >"$out/create.log" 2>&1 ||
    { echo "the company was not made"; cat "$out/create.log"; exit 1; }
run customer 'type ÉCO1\nkey Enter\ntype Éric Müller\nkey F10\nkey Esc\n' 120
run customer-notes 'type ÉCO1\nkey Enter\nkey F3\ntype Called about the order\nkey F10\nkey Esc\n' 120
run product 'type ÉPI\nkey Enter\ntype Épices\nkey F10\ntype AIL\nkey Enter\ntype Ail\nkey F10\nkey Esc\n' 122
run product-notes 'type ÉPI\nkey Enter\nkey F3\ntype Fresh every week\nkey F10\nkey Esc\n' 122
for note in ÉCO1.CST ÉPI.PRD; do
    [ -f "$shop/$note" ] || { echo "FAILED: no note file $note in the company folder"; ls "$shop"; fail=1; }
done

# ---- the company backs up and restores with the screen's defaults (a
# station that has used no backup folder yet: BACKUP/ beside the company)
backup='key F10\nanswer Yes\nanswer Continue\n'
restore='answer Yes\nanswer Yes\nanswer Continue\n'
run defaults-backup "$backup" 112
[ "$(ls "$stores"/BACKUP/POS-*.tgz 2>/dev/null | wc -l)" = 1 ] ||
    { echo "FAILED: the backup with the defaults made no archive in BACKUP/"; ls -la "$stores"; fail=1; }
rm -f "$shop/ÉCO1.CST" "$shop/ÉPI.PRD"
run defaults-restore "field 1 Restore\nkey F10\n$restore" 112
for note in ÉCO1.CST ÉPI.PRD; do
    [ -f "$shop/$note" ] || { echo "FAILED: the restore with the defaults did not bring back $note"; fail=1; }
done

# ... and at the terminal
tmux_start "$prog/bwpos"
wait_for "Main Menu"
send 1 1 2 Enter
wait_for "Backup and Restore"
wait_for "Source        $(field "$shop/")"
wait_for "Target        $(field "$stores/BACKUP/")"
send F10
wait_for "Copy the data into the backup folder now?"
send y
wait_seconds=20 wait_for "The copy of the data is complete."
send Enter
wait_for "Main Menu"
rm -f "$shop/ÉCO1.CST"
send 1 1 2 Enter
wait_for "Backup and Restore"
send Space Enter
wait_for "Source        $(field "$stores/BACKUP/")"
wait_for "Target        $(field "$shop/")"
send F10
wait_for "It will be replaced by the backup"
send y
wait_for "The data now in that folder is lost"
send y
wait_seconds=20 wait_for "The copy of the data is complete."
send Enter
# an accented letter typed in a lookup's search finds its record
wait_for "Main Menu"
send 9 0 2 Enter
wait_for "Search :"
send -l "É"
wait_for "Search : É"
send Enter
wait_for "Picked product"
wait_for "Code: ÉPI"
send Enter
leave_program
[ -f "$shop/ÉCO1.CST" ] || { echo "FAILED: the restore at the terminal did not bring back ÉCO1.CST"; fail=1; }


# ---- every folder and file field, typed twice
# name | command | the first run's script | the script of the two runs
# after it (blank: the first's) | made: the program makes the folder (else
# it is made first and the field names a file in it) | the first run's exit
# status | the later runs' exit status. FOLDER stands for the folder typed,
# .../typed/NAME/Été ß.
while IFS='|' read -r name command first second made exit later; do
    [ -n "$name" ] || continue
    folder="$work/typed/$name/$ete"
    [ "$made" = made ] || mkdir -p "$folder"
    # a restore's source holds the archive the backup's target was given
    [ "$name" = restore-source ] && cp "$work/typed/backup-target/$ete"/POS-*.tgz "$folder"/
    # the printer's folder is where a printed list goes
    for pass in 1 2 3; do
        script=$first
        [ $pass != 1 ] && [ -n "$second" ] && script=$second
        status=${later:-0}
        [ $pass = 1 ] && status=${exit:-0}
        script=${script//PASS/$pass}
        run "$name-$pass" "${script//FOLDER/$folder}" $command
        [ "$name" = printer ] &&
            run "$name-print-$pass" 'key F5\nkey Alt+P\nfield 1 Printer\nkey F10\nanswer OK\nkey Esc\nkey Esc\n' 120
    done
    found=$(find "$work/typed/$name" -name "$ete" | wc -l)
    [ "$found" = 1 ] || { echo "FAILED: $name: $found folders named \"$ete\":"; find "$work/typed/$name"; fail=1; }
    [ -n "$(ls -A "$folder" 2>/dev/null)" ] ||
        { echo "FAILED: $name: nothing was written into \"$folder\""; find "$work/typed/$name"; fail=1; }
done <<TABLE
backup-target|112|field 4 FOLDER\n$backup||made
restore-source|112|field 1 Restore\nfield 3 FOLDER\nkey F10\n$restore||
backup-folders|112|key F7\nfield 1 FOLDER\nfield 2 FOLDER\nkey F10\nkey Esc\n|$backup|made|27
copy-target|111|key Enter\nfield 1 Copie\nfield 2 FOLDER\nfield 3 All data\nkey F10\nkey F10\nanswer Continue\nkey Esc\n|key Enter\nfield 1 Copie deux\nfield 2 FOLDER\nfield 3 All data\nkey F10\nkey F10\nanswer Continue\nkey Esc\n|made||27
company-created|110|key F8\nfield 1 Neue\nfield 2 FOLDER\nkey F10\n|key F8\nfield 1 Neue offen PASS\nfield 2 FOLDER\nkey F10\nanswer Yes\n|made
printer|148|field 2 FOLDER\nkey F10\nkey Esc\n||made
report-file|120|key F5\nkey Alt+P\nfield 1 File\nkey Enter\nfield 3 FOLDER/Kunden.txt\nkey F10\nanswer OK\nkey Esc\nkey Esc\n|key F5\nkey Alt+P\nfield 1 File\nkey Enter\nfield 3 FOLDER/Kunden.txt\nkey F10\nanswer Overwrite\nanswer OK\nkey Esc\nkey Esc\n|
export-file|120|key F5\nkey Alt+P\nfield 1 Export\nkey Enter\nfield 5 Workbook\nfield 6 FOLDER/Kunden.xlsx\nkey F10\nanswer OK\nkey Esc\nkey Esc\n|key F5\nkey Alt+P\nfield 1 Export\nkey Enter\nfield 5 Workbook\nfield 6 FOLDER/Kunden.xlsx\nkey F10\nanswer Yes\nkey Esc\nkey Esc\n|
TABLE
# the station's folders, once typed, are used as they are by each later run
[ "$(ls "$work/typed/backup-folders/$ete"/POS-*.tgz 2>/dev/null | wc -l)" = 2 ] ||
    { echo "FAILED: the backup with the station's folders did not go to \"$ete\""; find "$work/typed/backup-folders"; fail=1; }
# the copy, the company created and the one opened are listed in UTF-8 and open
for listed in copy-target company-created; do
    "$prog/bwpos" --company "$work/typed/$listed/$ete" --user "" --password "" 103 >"$out/open-$listed.log" 2>&1 ||
        { echo "FAILED: the company in $listed/$ete does not open"; cat "$out/open-$listed.log"; fail=1; }
done
# the company list keeps each folder as it was typed, in UTF-8 (the folder
# of each record, at offset 20 of the 168 bytes)
python3 - "$prog/RAZAVUR/BPOSCID.DB" "$work/typed" >"$out/list.log" 2>&1 <<'PY' ||
import sqlite3, sys
folders = [bytes(row[0][20:164]).split(b"\0")[0] for row in
           sqlite3.connect(sys.argv[1]).execute("SELECT data FROM rec")]
# the copy once (the later copies find its folder taken), the company
# created once and opened twice
typed = [f for f in folders if f.startswith(sys.argv[2].encode())]
for f in folders:
    f.decode("utf-8")
want = {(sys.argv[2] + "/" + n + "/\u00c9t\u00e9 \u00df").encode() for n in ("copy-target", "company-created")}
sys.exit(0 if set(typed) == want and len(typed) == 4 else "listed: %r" % typed)
PY
    { echo "FAILED: the company list does not keep the folders typed in UTF-8"; cat "$out/list.log"; fail=1; }

# ---- nothing but UTF-8, on disk and in every line written
bad=$(not_utf8 "$work")
[ -z "$bad" ] || { echo "FAILED: names on disk that are not UTF-8:"; echo "$bad"; fail=1; }
undecoded=$(not_utf8_texts "$out"/*.log) || { echo "FAILED: the outputs could not be read"; fail=1; }
for log in "$out"/*.log; do
    ! grep -qxF "$log" <<<"$undecoded" ||
        { echo "FAILED: $log holds a line that is not UTF-8"; fail=1; }
    grep -q "Ã" "$log" && { echo "FAILED: $log shows a name converted twice:"; grep "Ã" "$log" | head -3; fail=1; }
done
[ $fail = 0 ] && echo "names on disk check passed"
exit $fail
