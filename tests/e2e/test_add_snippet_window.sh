# "kestrova add" (the add shortcut's action) opens a new "Add Snippet" window each time, filled
# with the clipboard's text, in front and focused; "Add Snippet" saves into the library.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
work=$KESTROVA_E2E_WORK

start_kestrova
wait_for 10 dbus_name_owned io.kestrova.Kestrova || { cat "$work/kestrova.log" >&2; fail "instance name not owned"; }
printf '%s' 'copied elsewhere' | xclip -selection clipboard -quiet &
xclip_pid=$!
trap 'kill $xclip_pid 2>/dev/null || true' EXIT
wait_for 5 selection_owned CLIPBOARD || fail "xclip does not own the clipboard"

add_windows() { xdotool search --onlyvisible --name '^Add Snippet$' 2>/dev/null | wc -l; }
add_windows_are() { [ "$(add_windows)" -eq "$1" ]; }

"$KESTROVA_BIN" add
wait_for 5 add_windows_are 1 || fail "no Add Snippet window"
"$KESTROVA_BIN" add
wait_for 5 add_windows_are 2 || fail "a second add did not open a second window ($(add_windows))"

# The newest window has the keyboard, in its title field; Shift+Tab reaches "Add Snippet".
newest=$(xdotool search --onlyvisible --name '^Add Snippet$' | tail -n1)
active_is_newest() { [ "$(xdotool getactivewindow)" = "$newest" ]; }
wait_for 5 active_is_newest || fail "the new window is not active"
xdotool type --delay 5 'From e2e'
xdotool key shift+Tab space
wait_for 5 add_windows_are 1 || fail "the window did not close after Add Snippet"
[ "$("$KESTROVA_BIN" snippets)" = 'From e2e' ] || fail "library: $("$KESTROVA_BIN" snippets)"
"$KESTROVA_BIN" snippets --json | py -c 'import json,sys; d=json.load(sys.stdin); assert d[0]["content"]=="copied elsewhere", d'

"$KESTROVA_BIN" quit
echo "add snippet window ok"
