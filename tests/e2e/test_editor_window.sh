# "Snippet Editor..." in the tray's menu opens the one editor window "kestrova", raised again
# when asked again; a text dragged from another application and dropped on an empty part of the
# window is refused and changes nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
work=$KESTROVA_E2E_WORK

skip_first_run
printf 'Hello' | "$KESTROVA_BIN" snippet add --title Greeting
printf 'Bye' | "$KESTROVA_BIN" snippet add --title Farewell --folder Work
start_kestrova
wait_for 10 tray_has_icon kestrova || { cat "$work/kestrova.log" >&2; fail "no tray icon"; }

editor_windows() { for w in $(xdotool search --onlyvisible --name '^Kestrova$' 2>/dev/null); do
                     xprop -id "$w" WM_WINDOW_ROLE | grep -q '"kestrova"' && echo "$w"; done; true; }
editor_open() { [ -n "$(editor_windows)" ]; }
choose_snippet_editor() { # the tray menu's "Snippet Editor..." row, below History, Clear History, Snippets, Quick Add...
  open_tray_menu
  read -r x y _ _ <<<"$TRAY_MENU"
  xdotool mousemove $((x + 30)) $((y + 156)) click 1
}

choose_snippet_editor
wait_for 5 editor_open || { import -window root "$work/editor.png"; fail "Snippet Editor... opened no editor window"; }
editor=$(editor_windows)
xdotool windowminimize "$editor"
choose_snippet_editor
wait_for 5 window_viewable "$editor" || fail "Snippet Editor... did not raise the editor window again"
"$KESTROVA_BIN" editor
[ "$(editor_windows | wc -l)" -eq 1 ] || fail "more than one editor window: $(editor_windows)"

# Another application drags a text onto the editor's toolbar, where nothing takes drops. (A Qt
# drag source on X11 reports the last status it saw, not the refusal at the drop, so what is
# checked is that nothing changed.)
"$KESTROVA_BIN" export "$work/before.json"
"$KESTROVA_BUILD/tests/prog_drag_source" "dropped from elsewhere" >"$work/drag.out" 2>"$work/drag.err" &
drag_pid=$!
trap 'kill "$drag_pid" 2>/dev/null || true' EXIT
wait_for 10 grep -q '^window ' "$work/drag.out" || fail "the drag source did not start"
source_window=$(awk '$1 == "window" { print $2; exit }' "$work/drag.out")
wait_for 10 window_viewable "$source_window" || fail "the drag source was not mapped"
window_geometry "$editor"
ex=$X ey=$Y ew=$WIDTH
window_geometry "$source_window"
mouse_drag "$source_window" 40 40 $((ex + ew - 30 - X)) $((ey + 12 - Y))
wait_for 10 grep -q '^dropped ' "$work/drag.out" || fail "the drag did not end"
"$KESTROVA_BIN" export "$work/after.json"
cmp -s "$work/before.json" "$work/after.json" || fail "the drop changed the library"
kill -0 "$KESTROVA_PID" || fail "the drop ended Kestrova"

"$KESTROVA_BIN" quit
echo "editor window ok"
