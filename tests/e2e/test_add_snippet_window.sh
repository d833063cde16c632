# "kestrova add" (the add shortcut's action) opens a new "Add Snippet" window each time, filled
# with the clipboard's text, in front and focused, as big as its form and no bigger. By the keys:
# Tab leaves the content for the folder (Ctrl+Tab types a tab), Return in the title adds,
# Escape closes as Cancel.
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

newest=$(xdotool search --onlyvisible --name '^Add Snippet$' | tail -n1)
size=$(fixed_size "$newest") || fail "the Add Snippet window can be resized: $(xprop -id "$newest" WM_NORMAL_HINTS)"
read -r width _ height <<<"$size"
[ "$width" -eq 400 ] && [ "$height" -lt 520 ] || fail "the Add Snippet window is $size, not sized to its form"

# The newest window has the keyboard, in its title field. Content typed after the clipboard's
# text, with a tab; Tab on to the picker, back to the title, where Return adds.
active_is_newest() { [ "$(xdotool getactivewindow)" = "$newest" ]; }
wait_for 5 active_is_newest || fail "the new window is not active"
xdotool type --delay 5 'From e2e'
xdotool key Tab ctrl+End
xdotool type --delay 5 ' a'
xdotool key ctrl+Tab
xdotool type --delay 5 'b'
xdotool key Tab shift+Tab shift+Tab Return
wait_for 5 add_windows_are 1 || fail "Return in the title did not add and close"
[ "$("$KESTROVA_BIN" snippets)" = 'From e2e' ] || fail "library: $("$KESTROVA_BIN" snippets)"
"$KESTROVA_BIN" snippets --json | py -c 'import json,sys; d=json.load(sys.stdin); assert d[0]["content"]=="copied elsewhere a\tb", d'

# Escape in the other window closes it and adds nothing.
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Add Snippet$' | head -n1)"
xdotool type --delay 5 'Not this'
xdotool key Escape
wait_for 5 add_windows_are 0 || fail "Escape did not close the Add Snippet window"
[ "$("$KESTROVA_BIN" snippets)" = 'From e2e' ] || fail "Escape added: $("$KESTROVA_BIN" snippets)"

"$KESTROVA_BIN" quit
echo "add snippet window ok"
