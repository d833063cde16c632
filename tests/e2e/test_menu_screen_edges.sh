# The paste menu and its lists stay on the screen under the pointer: opened in each corner of
# either of two monitors side by side, with the library's long list open beside the Snippets row,
# the whole panel is inside that monitor (the list flips to the left of the rows or moves up).
# desktop screen: 2560x800
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Two monitors of 1280 × 800 on the one screen, as a laptop with a second display has them.
xrandr --setmonitor left 1280/338x800/211+0+0 screen >/dev/null
xrandr --setmonitor right 1280/338x800/211+1280+0 none >/dev/null
xrandr --listmonitors | grep -q '^Monitors: 2' || fail "no two monitors: $(xrandr --listmonitors)"

skip_first_run # before the data commands write the profile
for i in $(seq 1 16); do printf 'text %s' "$i" | "$KESTROVA_BIN" snippet add --title "Snippet $i" >/dev/null; done
start_front_app
start_kestrova_with_shortcuts

# The library's list (400 high) is open: the panel reaches at least that far.
library_open() { local h; read -r _ _ _ h <<<"$(panel_geometry)"; [ "$h" -ge 400 ]; }
# panel_inside LEFT RIGHT: the whole panel lies between those x and inside the screen's height.
panel_inside() {
  local x y w h; read -r x y w h <<<"$(panel_geometry)"
  [ "$x" -ge "$1" ] && [ $((x + w)) -le "$2" ] && [ "$y" -ge 0 ] && [ $((y + h)) -le 800 ]
}

for corner in "2 2 0 1280" "1277 2 0 1280" "2 797 0 1280" "1277 797 0 1280" \
              "1282 2 1280 2560" "2557 2 1280 2560" "1282 797 1280 2560" "2557 797 1280 2560"; do
  read -r px py left right <<<"$corner"
  open_menu_at "$px" "$py"
  # History (an empty list), Clear History, Snippets: the library opens beside its row; Up in the
  # list selects its last row.
  xdotool key Down Down Down Right Up
  wait_for 5 library_open || fail "the library did not open at $px,$py: $(panel_geometry)"
  panel_inside "$left" "$right" || fail "opened at $px,$py the panel $(panel_geometry) leaves its monitor ($left..$right)"
  xdotool key Escape
  wait_for 5 panel_closed || fail "Escape did not close the menu"
done
echo "menu screen edges ok"
