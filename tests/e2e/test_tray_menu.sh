# A click on the tray icon opens the tray's menu window under the icon; Escape closes it without
# ending Kestrova; its last row, "Quit", ends Kestrova.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_kestrova
wait_for 10 tray_has_icon kestrova || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "no tray icon"; }
icon=$(tray_icon_window kestrova)
eval "$(xdotool getwindowgeometry --shell "$icon")"
icon_x=$X icon_y=$Y icon_h=$HEIGHT

open_tray_menu
read -r x y w h <<<"$TRAY_MENU"
[ "$y" -eq $((icon_y + icon_h)) ] || fail "menu top $y is not under the icon (icon at $icon_y, $icon_h high)"
[ $((x + w)) -le 1280 ] && [ "$x" -le "$icon_x" ] || fail "menu at x $x (width $w) is not by the icon at $icon_x"
[ "$h" -gt 200 ] || fail "menu is $h high: too short for the tray's rows"

menu_closed() { ! visible_window_geometry kestrova 252 >/dev/null; }
xdotool key Escape
wait_for 5 menu_closed || fail "Escape did not close the menu"
kill -0 "$KESTROVA_PID" || fail "Escape ended Kestrova"

open_tray_menu
read -r x y w h <<<"$TRAY_MENU"
xdotool mousemove $((x + 30)) $((y + h - 12)) click 1
wait_for 5 bash -c "! kill -0 $KESTROVA_PID 2>/dev/null" || fail "the Quit row did not end Kestrova"
wait "$KESTROVA_PID" || fail "Kestrova exited non-zero after Quit"
echo "tray menu ok"
