# The tray's menu window in a hand that mixes the pointer and the keys: a seeded random walk over
# its rows and into and out of both lists, with keys, typing and openings from the icon.
# Kestrova must live through it, and the window still pastes afterwards.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/walk_lib.sh"
trap end_copies EXIT

start_for_walk

open_tray_menu
read -r x y w h <<<"$TRAY_MENU"
# The lists open beside the rows, on either side: the walk covers both, down to below the rows.
left=$((x - 300 < 0 ? 0 : x - 300))
right=$((x + w + 300 > 1280 ? 1280 : x + w + 300))
walk 300 "$left" "$y" $((right - left)) $((h + 300)) open_tray_menu

menu_closed() { ! visible_window_geometry kestrova 252 >/dev/null && ! panel_open; }
xdotool key Escape
wait_for 5 menu_closed || walk_failed "Escape did not close the menu after the walk"
kestrova_alive || walk_failed "Kestrova died at the end of the walk"
clear_front
open_tray_menu
xdotool key Down Right Return
wait_front_text 5 "newest entry"
echo "tray pointer walk ok"
