#!/bin/bash
# A terminal station whose company a backup or restore at another station
# holds: one box names the company and what holds it, and Esc leaves at
# once with the line that says so (exit status 29), without an error
# window for each file.
#   tests/host/held_company_check.sh <build>/bin
# Exits 77 (skipped) when tmux or python3 is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" create-company "$work/shop" "Shop X" >"$work/create.log" 2>&1 ||
    { echo "the company was not made"; cat "$work/create.log"; exit 1; }

# The hold a backup or restore takes: a write lock on the byte the record
# manager read-locks while a file is open, on every data file.
python3 - "$work/shop" >"$work/hold.log" 2>&1 <<'PY' &
import fcntl, glob, os, sys, time
fds = []
for path in sorted(glob.glob(sys.argv[1] + "/*.DB")):
    fd = os.open(path, os.O_RDWR)
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, (1 << 40) - 1, 0)
    fds.append(fd)
print("held", len(fds), flush=True)
time.sleep(600)
PY
holder=$!
for _ in $(seq 100); do grep -q held "$work/hold.log" && break; sleep 0.1; done
grep -q held "$work/hold.log" || { echo "the company could not be held"; cat "$work/hold.log"; kill $holder; exit 1; }

tmux_start "$prog/bwpos"
wait_for "[Company in use]"
wait_for "The company \"Shop X\" in"
# (the box wraps its text at the folder's name, whatever its length)
wait_for "restore running at another station"
send Escape
wait_for "DEMO-ENDED 29"
# the line may wrap at the terminal's edge
tr -d '\n' <<<"$screen" | grep -qF "is in use at another station" ||
    { echo "FAILED: no line saying what holds the company"; echo "$screen"; fail=1; }
kill $holder
[ $fail = 0 ] && echo "held company check passed"
exit $fail
