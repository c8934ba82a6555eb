#!/bin/bash
# Every line bwpos writes is UTF-8, tried as a new store owner would with a
# company named with accents in an accented folder: its creation, the
# screens run headless, notes on accented codes, export and import, the
# alerts, a card whose holder's name is accented, a backup and restores, the
# verifications, and the refusals (a name the store's texts cannot hold,
# named by its character; a folder that is not there; another company's
# backup; the company held by another station). Each run's standard output
# and standard error are read as UTF-8, and none shows a name converted
# twice.
#   tests/host/utf8_outputs_check.sh <build>/bin
# Exits 77 (skipped) when python3 is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }
export LC_ALL=C.UTF-8
prog=$work/prog
out=$work/out
mkdir -p "$out"
install_program "$bin" "$prog" || exit 1
cp "$bin/bwpos-authorizer" "$prog"/
shop="$work/Mes Magasins/Boulangerie Zoë"
other="$work/Mes Magasins/Café Müller"
n=0

# One run of bwpos: its output in $out/NNN.log; `want` is the exit status
# it must end with (0 unless given as the first argument "=N").
say() {
    local want=0
    case $1 in =*) want=${1#=}; shift ;; esac
    n=$((n + 1))
    local log
    log=$(printf '%s/%03d.log' "$out" $n)
    printf '%s\n' "$*" >"$log.args"
    local got=0
    "$prog/bwpos" "$@" >"$log" 2>&1 </dev/null || got=$?
    [ "$got" = "$want" ] || { echo "FAILED: bwpos $* ended with $got, not $want"; tail -3 "$log"; fail=1; }
}
script() { printf '%b' "$2" >"$work/$1.txt"; echo "$work/$1.txt"; }
as() { local company=$1; shift; say "$@" --company "$company" --user "" --password ""; }

say create-company "$shop" "Boulangerie Zoë"
say create-company "$other" "Café Müller"
say =2 create-company "$work/Łódź" "Łódź Sklep"
say =4 create-company "$shop" "Boulangerie Zoë"
say --help
say card --help
say files --company "$shop"
say =4 files --company "$work/Où est-il"
say --company "$shop" --user "" --password "" --script "$(script customer 'type ÉCO1\nkey Enter\ntype Éric Müller\nkey F10\nkey Esc\n')" 120
say --company "$shop" --user "" --password "" --script "$(script notes 'type ÉCO1\nkey Enter\nkey F3\ntype Préféré\nkey F10\nkey Esc\n')" 120
say --company "$shop" --user "" --password "" --script "$(script product 'type ÉPI\nkey Enter\ntype Épices\nkey F10\ntype ÉPI\nkey Enter\nkey F3\ntype Frais\nkey F10\nkey Esc\n')" 122
say --company "$shop" --user "" --password "" --script "$(script lookup 'type É\nkey Enter\n')" lookup-product
say export --company "$shop" 10 "$work/clients é.csv"
say import --company "$other" 10 "$work/clients é.csv"
say alerts --company "$shop" rule-add "Über 500" balance-over 500
say alerts --company "$shop" run
say alerts --company "$shop" list
say --company "$shop" --user "" --password "" --script "$(script on 'field 15 Yes\nkey F10\n')" system-options
say card --company "$shop" --user "" --password "" --amount 12.34 --name "Éloïse Müller"
grep -q "name Éloïse Müller" "$out/$(printf %03d $n).log" ||
    { echo "FAILED: the card's holder is not printed in UTF-8"; cat "$out/$(printf %03d $n).log"; fail=1; }
say =2 card --company "$shop" --user "" --password "" --amount 12.34 --name "Łukasz Nowak"
grep -qF '"Ł" (U+0141)' "$out/$(printf %03d $n).log" ||
    { echo "FAILED: a holder's name outside Windows-1252 does not name its character"; cat "$out/$(printf %03d $n).log"; fail=1; }
say --company "$shop" --user "" --password "" --script "$(script backup 'key F10\nanswer Yes\nanswer Continue\n')" 112
say --company "$shop" --user "" --password "" --script "$(script restore 'field 1 Restore\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n')" 112
say =33 --company "$other" --user "" --password "" --script "$work/restore.txt" 112
say =33 verify-gl "$shop"
say =33 verify-checks "$shop"
say =4 --company "$work/Où est-il" --user "" --password "" 120
# held by a backup or restore at another station
python3 - "$shop" >"$work/hold.log" 2>&1 <<'PY' &
import fcntl, glob, os, sys, time
fds = []
for path in sorted(glob.glob(sys.argv[1] + "/*.DB")):
    fd = os.open(path, os.O_RDWR)
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, (1 << 40) - 1, 0)
    fds.append(fd)
print("held", len(fds), flush=True)
time.sleep(60)
PY
holder=$!
for _ in $(seq "$(scaled 100)"); do grep -q held "$work/hold.log" && break; sleep 0.1; done
say =29 --company "$shop" --user "" --password "" 120
say =29 files --company "$shop"
kill $holder 2>/dev/null
wait $holder 2>/dev/null

undecoded=$(not_utf8_texts "$out"/*.log) || { echo "FAILED: the outputs could not be read"; fail=1; }
for log in "$out"/*.log; do
    ! grep -qxF "$log" <<<"$undecoded" ||
        { echo "FAILED: bwpos $(cat "$log.args") wrote a line that is not UTF-8:"; grep -av "^[[:print:][:space:]]*$" "$log" | head -3; fail=1; }
    if grep -q "Ã\|Å\|â‚" "$log"; then
        echo "FAILED: bwpos $(cat "$log.args") shows a name converted twice:"; grep "Ã\|Å\|â‚" "$log" | head -3; fail=1
    fi
done
[ $fail = 0 ] && echo "UTF-8 outputs check passed"
exit $fail
