# "Settings..." and "Quick Add..." in the tray's menu window show their page inside that window,
# chosen with the keys or with the pointer; the window stays up with the page until Escape.
# KESTROVA_E2E_SHOTS=DIR keeps a screenshot of the settings page there, in a light and a dark theme.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
work=$KESTROVA_E2E_WORK

start_kestrova
wait_for 10 tray_has_icon kestrova || { cat "$work/kestrova.log" >&2; fail "no tray icon"; }

menu_closed() { panel_closed && ! visible_window_geometry kestrova 252 >/dev/null; }
# The tray's window has grown to hold a page: Settings is 440 wide, Add Snippet 400 (plus the
# window's margin), both taller than the rows; it stays open and on the screen.
page_width() { read -r _ _ w _ < <(panel_geometry) && [ "$w" -ge "$1" ] && [ "$w" -le "$2" ]; }
page_shown() { # page_shown HOW MIN-WIDTH MAX-WIDTH
  wait_for 5 page_width "$2" "$3" || { import -window root "$work/page.png"; fail "$1: no page in the tray window ($(panel_geometry || echo closed))"; }
  read -r x y w h < <(panel_geometry)
  [ "$h" -ge 300 ] || fail "$1: the page is only $h high"
  [ "$x" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 800 ] || fail "$1: the page at $x,$y ${w}x$h leaves the screen"
}
close_with_escape() {
  xdotool key Escape
  wait_for 5 menu_closed || fail "Escape did not close the tray window with its page"
}

# Rows from the bottom: Quit, Settings..., Snippet Editor..., Quick Add... (no updater here).
open_tray_menu
xdotool key Up Up Return
page_shown "Settings... by the keys" 440 480
close_with_escape

open_tray_menu
xdotool key Up Up Up Up Return
page_shown "Quick Add... by the keys" 400 430
close_with_escape

# The same rows by the pointer, at their places in the window (Quick Add... the fourth row,
# Settings... the sixth, below a divider).
open_tray_menu
read -r x y _ _ <<<"$TRAY_MENU"
xdotool mousemove $((x + 30)) $((y + 193)) click 1
page_shown "Settings... by the pointer" 440 480

if [ -n "${KESTROVA_E2E_SHOTS:-}" ]; then
  mkdir -p "$KESTROVA_E2E_SHOTS"
  read -r px py pw ph < <(panel_geometry)
  import -window root -crop "${pw}x${ph}+${px}+${py}" "$KESTROVA_E2E_SHOTS/tray-settings-${KESTROVA_E2E_THEME:-light}.png"
fi
close_with_escape

open_tray_menu
read -r x y _ _ <<<"$TRAY_MENU"
xdotool mousemove $((x + 30)) $((y + 122)) click 1
page_shown "Quick Add... by the pointer" 400 430
close_with_escape

kill -0 "$KESTROVA_PID" || fail "Kestrova ended"
"$KESTROVA_BIN" quit
echo "tray pages ok"
