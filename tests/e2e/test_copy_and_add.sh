# The add shortcut copies the front application's selection with a synthesized Ctrl+C, and a
# modifier the user still holds when the shortcut fires is released, not stuck, and not mixed
# into the copy chord.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_front_app
start_kestrova_with_shortcuts

# The last copy chord the front application saw, as "STATE KEYSYM", lock bits masked off.
last_copy() {
  local state; state=$(awk '$2 == "c" || $2 == "C" { s = $1 } END { print s }' "$FRONT_OUT.keys")
  [ -n "$state" ] && echo $(( state & ~(16 | 2) ))
}
clipboard() { xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [ "$(clipboard)" == "$1" ]; }

select_all_text() { # TEXT: the front application holds TEXT, all of it selected
  clear_front
  xdotool type --delay 5 "$1"
  wait_front_text 5 "$1"
  xdotool key ctrl+slash
}

# Typed as a user does: the shortcut's keys go up right after each other.
select_all_text "first selection"
: >"$FRONT_OUT.keys"
xdotool key super+shift+c
wait_for 5 clipboard_is "first selection" || fail "the selection was not copied (clipboard: '$(clipboard)')"
[ "$(last_copy)" == 4 ] || fail "the copy chord carried state $(last_copy), not Control alone: $(cat "$FRONT_OUT.keys")"
wait_for 2 no_keys_down || fail "keys left down: $(keys_down)"

# Half a second later the Add Snippet window opens in front, holding the copied text: named and
# added (Shift+Tab reaches "Add Snippet" from the title field), it is the new snippet's content
# (Tk's select-all takes the text box's final newline too).
add_snippet_titled Selected
"$KESTROVA_BIN" snippets --json | py -c 'import json,sys; d=json.load(sys.stdin); assert [(s["title"], s["content"]) for s in d] == [("Selected", "first selection\n")], d' \
  || fail "the Add Snippet window did not hold the selection"
xdotool windowactivate --sync "$FRONT_WINDOW"
wait_for 5 front_has_focus || fail "front application did not get the focus back"

# The user keeps Shift and Super down after letting go of C: past the wait, Kestrova releases
# them itself and copies with Control alone.
select_all_text "second selection"
: >"$FRONT_OUT.keys"
xdotool keydown super+shift+c
xdotool keyup c
wait_for 5 clipboard_is "second selection" || fail "the selection was not copied while modifiers were held"
[ "$(last_copy)" == 4 ] || fail "the copy chord carried state $(last_copy) while modifiers were held"
wait_for 2 no_keys_down || fail "keys left down: $(keys_down)"
xdotool keyup shift super
no_keys_down || fail "keys left down at the end: $(keys_down)"
echo "copy and add ok"
