#!/bin/bash
# The program as a clerk sees it at 80 x 24, in tmux, over the demo
# company: the menu with its title and key bar, a typed number no command
# has refused, typing 133 to reach terms codes and finding the highlight
# still there after the screen closes, the leave question of a changed
# terms form (No stays, Yes leaves and nothing is written), the program
# date's key bar with F1 Help and its help, the customer editor showing
# C100's code, name and address on its first page and the running figures
# on its second and left at once when nothing was changed, F1 on the menu
# opening the help and its index, "Saved." on the menu after the company
# information is saved, a long message folded to fit the screen, the time
# clock's key bar without a key that never works there, the form
# variables' key bar whole on one row, a redraw after
# the window was resized, and one line and exit status 2 for a terminal
# that cannot run the screens.
#   tests/host/screens_check.sh <build>/bin
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=${1:?folder of the built program}
. "$(dirname "$0")/../support/tmux_check.sh"
prog=$work/prog
install_program "$bin" "$prog" || exit 1
"$prog/bwpos" demo "$work/demo" >"$work/demo.log" 2>&1 || { echo "the demo company was not made"; cat "$work/demo.log"; exit 1; }
tmux_start "$prog/bwpos"

wait_for "Main Menu"
wait_for "Enter Run  F1 Help"
wait_for "Demo Company"
# a number no command has runs nothing
send 9 9 9 Enter
wait_for "No command has the number 999."
wait_for "Main Menu"
send 1 3 3
wait_for "Command number: 133"
send Enter
wait_for "Terms Codes"
wait_for "Terms code:"
send N E T 3 0 Enter T e s t
wait_for "Test"
send Escape
wait_for "Leave this screen without saving your changes?"
wait_for "[Yes]  [No]"
send n
wait_for "!Leave this screen without saving"
wait_for "NET30"
send Escape
wait_for "Leave this screen without saving your changes?"
send y
wait_for "Main Menu"
# the highlight stayed on 133: Enter opens terms codes again
send Enter
wait_for "Terms Codes"
send Escape
wait_for "Main Menu"
# the program date offers its help on the key bar, and F1 opens it
send 1 0 2 Enter
wait_for "Program date:"
wait_for "F1 Help  F10 OK  ESC Close"
send F1
wait_for "Type it as month, day and year."
send Escape
wait_for "!Type it as month, day and year."
send Escape
wait_for "Main Menu"
send 1 2 0 Enter
wait_for "Customers  Page 1 of 2"
send C 1 0 0 Enter
wait_for "Corner Cafe"
wait_for "Code:       C100"
wait_for "Address:"
send PageDown
wait_for "Page 2 of 2"
wait_for "Balance:"
send PageUp
wait_for "Page 1 of 2"
resize 100 30
wait_for "Corner Cafe"
resize 80 24
wait_for "Corner Cafe"
# C100 as stored, only looked at: Esc leaves without a question
send Escape
wait_for "Main Menu"
wait_for "!Leave this screen"
# F1 on the menu: the menu's own help, F2 the index, Enter a topic
send F1
wait_for "The commands of the program, by number."
send F2
wait_for "Help Index"
send D e f a u l t Space P
send Enter
wait_for "Default Printer"
send Escape
wait_for "Help Index"
send Escape
# the index was opened from a help window: Esc closes that one too
wait_for "!Help Index"
sleep 0.3
screen=$(tm capture-pane -p -t "$session" 2>/dev/null)
grep -qF "Esc Close  F2 Index" <<<"$screen" && send Escape
wait_for "!Esc Close  F2 Index"
wait_for "Main Menu"
# a screen that closes with its save says so on the menu
send 1 4 1 Enter
wait_for "Company Information"
send F10
wait_for "Main Menu"
wait_for " Saved."
# a message wider than the screen's box is folded at a blank, not cut:
# the data-file utilities refuse to browse billing codes in two lines
send 1 1 3 Enter
wait_for "Data-File Utilities"
send 6 Tab Space Space Space F10
wait_for "Quotes or their"
wait_for " lines."
send Enter
send Escape
wait_for "Main Menu"
# the time clock lists only keys that work there: no F8
send 1 3 6 Enter
wait_for "Salesperson Time Clock"
wait_for "F5 LookUp"
wait_for "!F8"
send Escape
wait_for "Main Menu"
# the form variables: every key on one row with its whole caption, F2's
# going first; F5 only where it looks up; Next Group under F2
send 9 0 6 Enter
wait_for "Form Variables"
wait_for "F1 Help  F2 Options  F10 Save  ESC Close  F5 LookUp  F8 Previous  F9 Next"
send F9
wait_for "Today's date"
wait_for "F1 Help  F2 Options  F10 Save  ESC  F5 LookUp  F6 Delete  F8 Previous  F9 Next"
send Enter
wait_for "F1 Help  F2 Options  F10 Save  ESC Close  F6 Delete  F8 Previous  F9 Next"
send F2
wait_for "Next Group"
send Down Down Down Down Enter
wait_for "CO_NAME"
send Escape
wait_for "Main Menu"
send Escape
wait_for "Exit the program?"
send y
wait_for "DEMO-ENDED 0"
terms=$("$prog/bwpos" files --company "$work/demo" | awk '$1 == 27 {print $NF}')
[ "$terms" = 0 ] || { echo "FAILED: the terms file holds ${terms:-?} records after Yes left the form"; fail=1; }

# a terminal without cursor addressing: one line, whole on one row of the
# 80-column window, and exit status 2
tm kill-server 2>/dev/null
session=${session}dumb
term=dumb tmux_start "$prog/bwpos"
wait_for "bwpos: unusable terminal: TERM=dumb cannot place the cursor (use TERM=xterm)"
wait_for "DEMO-ENDED 2"
[ $fail = 0 ] && echo "screens check passed"
exit $fail
