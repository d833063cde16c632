# The paste menu worked with the pointer: hovering History opens its list beside the row, a click
# on an entry pastes it into the front application, the entry leaves the history and comes back
# as the newest one; a click on Clear History asks first, and "Confirm?" empties the history.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
trap end_copies EXIT

start_with_two_clips

panel_width_is() { [ "$(panel_geometry | cut -d' ' -f3)" == "$1" ]; }

# The menu opens at 305,200; its rows are about 35 pixels high and the list opens at its right
# edge, centred on the History row (from about 180 to 254), one entry under the other.
open_menu_at 300 200
xdotool mousemove 320 215
wait_for 5 panel_width_is 552 || fail "hovering History opened no list: $(panel_geometry)"
xdotool mousemove 600 240 click 1
wait_front_text 5 "older entry"
wait_for 5 panel_closed || fail "the menu stayed open after the click"
front_has_focus || fail "the front application lost the focus"
older_came_back_on_top

# Clear History: a click on the row shows "Cancel" and "Confirm?" in it (at about 442 and 508);
# Cancel keeps the history, Confirm? empties it, and the menu stays open throughout.
clear_front
open_menu_at 300 200
xdotool mousemove 340 250 click 1
xdotool mousemove 442 251 click 1
panel_open || fail "Cancel closed the menu"
[ "$(history_rows | wc -l)" -eq 2 ] || fail "Cancel changed the history: $(history_rows)"
xdotool mousemove 340 250 click 1
xdotool mousemove 508 251 click 1
wait_for 5 bash -c "source '$(dirname "$0")/lib.sh'; [ -z \"\$(history_rows)\" ]" || fail "Confirm? left: $(history_rows)"
panel_open || fail "Confirm? closed the menu"
xdotool key Escape
wait_for 5 panel_closed || fail "Escape did not close the menu"
front_text_is "" || fail "the menu pasted '$(front_text)'"
echo "paste with the pointer ok"
