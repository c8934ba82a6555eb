# Shared part of the terminal checks, sourced by each: starts a program in
# a detached tmux session of $cols x $rows (80 x 24 unless the check sets
# them) and gives the checks these helpers.
#   tmux_start PROGRAM ARGS...  runs the program (then "DEMO-ENDED" and its exit status); exits
#                               77 (skipped) when tmux is not installed
#   wait_for TEXT               waits until the screen shows TEXT (with a
#                               leading "!": no longer shows it), capturing
#                               every 50 ms for up to 5 seconds (or
#                               $wait_seconds, for what follows long work)
#                               times the run's scale (below); on a
#                               timeout prints the screen and sets fail=1
#   wait_either FIRST SECOND [TRIES]
#                               waits until the screen shows either text,
#                               capturing every 50 ms up to TRIES times (20
#                               unless given) times the run's scale; $shown
#                               is 1 or 2 for the text seen, 0 for neither
#                               (not a failure)
#   send KEYS...                tmux key names or characters
#   resize COLS ROWS            makes the window that size
#   leave_program               from the main menu: Esc, the exit question
#                               answered y, and the program's exit status 0
#   not_utf8_texts FILE...      prints each file whose bytes are not UTF-8,
#                               one a line (one run of python3 for them all)
#   install_program BIN DEST    copies the built program folder BIN to DEST
#                               with an empty company list and no stations
#                               (companies a developer made with the built
#                               program, and the backup folders its station
#                               remembers, stay out of the check)
#   scaled N                    N times the run's scale: the count of looks
#                               of a check's own wait
# $work is a scratch folder removed at the end; $screen the last capture.
# The waits are those of the optimised build; a build that runs the same
# work several times slower (the sanitizers') gives its tests the factor in
# BWPS_TEST_TIMEOUT_SCALE, as it does their time limits.
fail=0
screen=""
wait_scale=${BWPS_TEST_TIMEOUT_SCALE:-1}
case $wait_scale in '' | *[!0-9]* | 0) wait_scale=1 ;; esac
scaled() { echo $(($1 * wait_scale)); }
work=$(mktemp -d)
session=check$$
# the terminal's characters are UTF-8 whatever the locale of the run
tm() { LC_ALL=C.UTF-8 tmux -u -L "$session" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

tmux_start() {
    command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
    [ -x "$1" ] || { echo "no program at $1"; exit 1; }
    # a server of its own for each start: one killed just before may still
    # be going away on the old socket
    starts=$((${starts:-0} + 1))
    session=check$$-$starts
    tm new-session -d -s "$session" -x "${cols:-80}" -y "${rows:-24}" "TERM=${term:-xterm-256color} LC_ALL=C.UTF-8 $*; echo DEMO-ENDED \$?; sleep 30"
}

install_program() {
    # A database's -wal and -shm files come and go while another test reads
    # it: they are left behind, and a copy never trips over one that has
    # just gone.
    mkdir -p "$2" &&
        cp -P "$1"/bwpos "$1"/lib*.so* "$2"/ &&
        tar -C "$1" --exclude='*-wal' --exclude='*-shm' -cf - RAZAVUR ROVAZERI | tar -C "$2" -xf - &&
        rm -f "$2"/RAZAVUR/BPOSCID.DB "$2"/RAZAVUR/BPOSSTN.DB
}

# Whether the last capture shows TEXT (as it is, no pattern), looked for by
# the shell itself: a check looks thousands of times.
shows() { [[ $screen == *"$1"* ]]; }

wait_for() {
    local want=$1 absent=0
    [ "${want:0:1}" = "!" ] && { absent=1; want=${want:1}; }
    for _ in $(seq "$(scaled $((${wait_seconds:-5} * 20)))"); do
        screen=$(tm capture-pane -p -t "$session" 2>/dev/null)
        if shows "$want"; then [ $absent = 0 ] && return 0
        else [ $absent = 1 ] && return 0; fi
        sleep 0.05
    done
    echo "FAILED waiting for ${1}"
    echo "$screen"
    fail=1
    return 1
}

wait_either() {
    shown=0
    for _ in $(seq "$(scaled "${3:-20}")"); do
        screen=$(tm capture-pane -p -t "$session" 2>/dev/null)
        if shows "$1"; then shown=1; return 0; fi
        if shows "$2"; then shown=2; return 0; fi
        sleep 0.05
    done
}

send() { tm send-keys -t "$session" "$@"; }

resize() { tm resize-window -t "$session" -x "$1" -y "$2"; }

leave_program() {
    wait_for "Main Menu"
    send Escape
    wait_for "Exit the program?"
    send y
    wait_for "DEMO-ENDED 0"
}

not_utf8_texts() {
    python3 - "$@" <<'PY'
import sys
for path in sys.argv[1:]:
    try:
        open(path, "rb").read().decode("utf-8")
    except UnicodeDecodeError:
        print(path)
PY
}
