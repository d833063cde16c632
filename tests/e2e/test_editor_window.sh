# "Snippet Editor..." in the tray's menu opens the one editor window "kestrova", raised again
# when asked again; a text dragged from another application onto the window is refused and
# changes nothing, there or in the other application.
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

# Another application's text box drags its text onto the editor's toolbar, a row, the empty part
# of the list and the detail column: nothing there takes foreign text, so the drag is refused
# from the start, the text stays in the other application and the library is unchanged.
"$KESTROVA_BIN" export "$work/before.json"
"$KESTROVA_BUILD/tests/prog_drag_source" "dropped from elsewhere" >"$work/drag.out" 2>"$work/drag.err" &
drag_pid=$!
trap 'kill "$drag_pid" 2>/dev/null || true' EXIT
wait_for 10 grep -q '^window ' "$work/drag.out" || fail "the drag source did not start"
source_window=$(awk '$1 == "window" { print $2; exit }' "$work/drag.out")
wait_for 10 window_viewable "$source_window" || fail "the drag source was not mapped"
window_geometry "$editor"
ex=$X ey=$Y ew=$WIDTH eh=$HEIGHT
window_geometry "$source_window"
drags=0
drag_onto() { # drag_onto PLACE X Y: from the text box to (X, Y) of the editor window
  mouse_drag "$source_window" 40 40 $((ex + $2 - X)) $((ey + $3 - Y))
  drags=$((drags + 1))
  wait_for 10 bash -c "[ \$(grep -c '^text ' '$work/drag.out') -ge $drags ]" || fail "the drag onto $1 did not end"
  [ "$(grep '^text ' "$work/drag.out" | tail -n1)" = "text dropped from elsewhere" ] \
    || fail "the other application lost its text to a drop on $1: $(tail -n2 "$work/drag.out")"
}
drag_onto "the toolbar" $((ew - 30)) 12
drag_onto "a row" 55 74
drag_onto "the empty list" 100 $((eh - 40))
drag_onto "the detail column" $((ew * 2 / 3)) $((eh - 60))
"$KESTROVA_BIN" export "$work/after.json"
cmp -s "$work/before.json" "$work/after.json" || fail "the drop changed the library"
kill -0 "$KESTROVA_PID" || fail "the drop ended Kestrova"

"$KESTROVA_BIN" quit
echo "editor window ok"
