# The paste shortcut, typed as a user types it, opens the menu next to the pointer (kept on the
# screen at its right and bottom edges) while the front application keeps the active state and
# the focus; Escape or a click outside closes it and pastes nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_front_app
start_kestrova_with_shortcuts

# The panel is 252 wide (the rows and their frame) and as tall as its four rows, which the fonts
# decide: that height is taken at a first opening.
open_menu_at 300 200
read -r _ _ _ height <<<"$(panel_geometry)"
panel=$(panel_windows)
xdotool key Escape
wait_for 5 panel_closed || fail "Escape did not close the menu"
[ "$height" -gt 100 ] && [ "$height" -lt 200 ] || fail "the panel is $height pixels high"

expect_geometry() { # POINTER_X POINTER_Y EXPECTED_X EXPECTED_Y
  open_menu_at "$1" "$2"
  local geometry; geometry=$(panel_geometry)
  [ "$geometry" == "$3 $4 252 $height" ] || fail "pointer at $1,$2: panel at '$geometry', not '$3 $4 252 $height'"
  front_has_focus || fail "the menu took the focus from the front application"
  # One window for the program's life, mapped again at each opening.
  [ "$(panel_windows)" == "$panel" ] || fail "the menu opened in window $(panel_windows), not in $panel"
  xdotool key Escape
  wait_for 5 panel_closed || fail "Escape did not close the menu"
}

expect_geometry 300 200 305 200                   # beside the pointer
expect_geometry 1270 300 1028 300                 # right edge: 1280 - 252
expect_geometry 300 790 305 $((800 - height))     # bottom edge
expect_geometry 1279 799 1028 $((800 - height))   # the corner

# A click outside closes it too.
open_menu_at 300 200
xdotool mousemove --sync 900 700 click 1
wait_for 5 panel_closed || fail "a click outside did not close the menu"

# Pressed again while open, the shortcut moves the menu to the pointer.
open_menu_at 300 200
xdotool mousemove --sync 600 400
xdotool key super+shift+v
wait_for 5 bash -c '[ "$(source '"$(dirname "$0")"'/lib.sh; panel_geometry)" == "605 400 252 '"$height"'" ]' \
  || fail "a second press left the menu at $(panel_geometry)"
xdotool key Escape
wait_for 5 panel_closed || fail "Escape did not close the moved menu"

# Closed and at once opened again, as a quick hand does: the menu stays open and keeps the keys
# (Down opens the history's list beside the rows). The toolkit makes the loss of the previous
# showing's grab final about a tenth of a second after the close; xdotool's delay between the
# keys (the shortcut comes about two delays after Escape) runs across that moment. The pointer
# takes turns between two places, so that the menu seen there is the new one.
reopened_at() { [ "$(panel_geometry)" == "305 $1 252 $height" ]; }
list_beside_at() { [ "$(panel_geometry | cut -d' ' -f1-3)" == "305 $1 552" ]; }
open_menu_at 300 200
y=200
for pause in $(seq 40 56); do
  y=$((700 - y))
  xdotool mousemove 300 "$y"
  wait_for 2 pointer_at 300 "$y" || fail "the pointer did not move to 300,$y"
  xdotool key --delay "$pause" Escape super+shift+v
  wait_for 5 reopened_at "$y" || fail "opened again after Escape (key delay $pause ms), the menu is at '$(panel_geometry)'"
  xdotool key Down
  wait_for 5 list_beside_at "$y" || fail "opened again after Escape (key delay $pause ms), the menu did not keep the keys"
done
xdotool key Escape
wait_for 5 panel_closed || fail "Escape did not close the menu opened again"

# Nothing was pasted, and the keys typed at the menu never reached the front application.
front_text_is "" || fail "closing the menu pasted '$(front_text)'"
! grep -q ' [vV]$' "$FRONT_OUT.keys" || fail "the front application received a V: $(cat "$FRONT_OUT.keys")"
! grep -q 'Escape' "$FRONT_OUT.keys" || fail "Escape leaked into the front application"
no_keys_down || fail "keys left down: $(keys_down)"
echo "paste menu ok"
