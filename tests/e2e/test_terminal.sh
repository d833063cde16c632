# A real xterm in front. Quick add over a selection in it sends no keystroke that the running
# program could take as an interrupt (its `trap INT` stays silent) and opens Add Snippet with the
# selected text; a snippet picked in the paste menu lands in the program reading xterm's input
# (xterm pastes with Shift+Insert, from PRIMARY).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

skip_first_run # before the data commands write the profile
printf 'pick me' | "$KESTROVA_BIN" snippet add --title Pick >/dev/null
interrupts=$KESTROVA_E2E_WORK/interrupts input=$KESTROVA_E2E_WORK/input ready=$KESTROVA_E2E_WORK/ready
: >"$interrupts"; : >"$input"
# The program in the terminal: shows a line to select, then appends every line it reads to $input
# and every SIGINT it gets to $interrupts.
xterm -geometry 80x10+40+60 -title kestrova-xterm -e bash -c '
  trap "echo INT >>'"$interrupts"'" INT
  echo "select me please"; : >'"$ready"'
  while true; do if read -r line; then printf "%s\n" "$line" >>'"$input"'; fi; done' &
terminal_pid=$!
trap 'kill $terminal_pid 2>/dev/null || true' EXIT
terminal=$(xdotool search --sync --onlyvisible --name '^kestrova-xterm$' | head -n1)
wait_for 10 test -e "$ready" || fail "the program in xterm did not start"
xdotool windowactivate --sync "$terminal"
start_kestrova_with_shortcuts
xdotool windowactivate --sync "$terminal"
terminal_active() { [ "$(xdotool getactivewindow)" = "$terminal" ]; }
wait_for 5 terminal_active || fail "xterm is not the active window"

# A triple click selects the first line (with its newline): it is PRIMARY at once.
xdotool mousemove --window "$terminal" 30 6 click --repeat 3 --delay 80 1
primary_is() { [ "$(xclip -o -selection primary 2>/dev/null)" = "$1" ]; }
wait_for 5 primary_is "select me please" || fail "xterm's selection is '$(xclip -o -selection primary 2>/dev/null)'"

xdotool key super+shift+c
add_snippet_titled Selected
"$KESTROVA_BIN" snippets --json | py -c 'import json,sys; d=json.load(sys.stdin); assert ("Selected", "select me please") in [(s["title"], s["content"].rstrip("\n")) for s in d], d' \
  || fail "the Add Snippet window did not hold xterm's selection"
[ ! -s "$interrupts" ] || fail "quick add interrupted the program in xterm"

# The paste: "p" opens the library searching for it, "i" narrows it to Pick, Return pastes
# "pick me" into xterm, and the program reads it as a line once Return is typed there.
xdotool windowactivate --sync "$terminal"
wait_for 5 terminal_active || fail "xterm is not active again"
open_menu_at 600 300
xdotool key p i Return
wait_for 5 panel_closed || fail "the menu stayed open after the pick"
wait_for 5 terminal_active || fail "xterm lost the focus to the menu"
xdotool key Return
input_is() { [ "$(cat "$input")" = "$1" ]; }
wait_for 5 input_is "pick me" || fail "the program in xterm read '$(cat "$input")', not 'pick me'"
[ ! -s "$interrupts" ] || fail "the paste interrupted the program in xterm"
no_keys_down || fail "keys left down: $(keys_down)"
echo "terminal ok"
