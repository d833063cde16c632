# In a Wayland session (sway) the paste menu opens next to the pointer, which the compositor
# tells (sway centres its floating windows; the menu is moved there all the same), kept on the
# screen at its edges, and stays there as its list opens beside it. The front application gets
# the focus back each time; the menu goes when another window takes the focus.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"

# The headless session has no pointer: one joins the seat before anything starts, as a mouse is
# there when a user's session starts.
"$KESTROVA_WAYLAND_POINTER" >"$KESTROVA_E2E_WORK/pointer.out" 2>&1 &
pointer_pid=$!
trap 'kill $pointer_pid 2>/dev/null || true' EXIT
wait_for 10 grep -q ready "$KESTROVA_E2E_WORK/pointer.out" || fail "no pointer: $(cat "$KESTROVA_E2E_WORK/pointer.out")"

start_wayland_front
start_kestrova_ready

# The panel's top-left corner and size on the X display: "X Y W H".
panel_geometry() {
  local panel
  panel=$(xdotool search --onlyvisible --classname '^kestrova$' | head -n1)
  [ -n "$panel" ] || return 1
  xwininfo -id "$panel" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
# The X window sway shows for the panel.
panel_window() {
  swaymsg -r -t get_tree | py -c '
import json, sys
def walk(node):
    if (node.get("window_properties") or {}).get("instance") == "kestrova" and node.get("visible"):
        print(node.get("window"))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
panel_at() { [ "$(panel_geometry | cut -d' ' -f1,2)" = "$1 $2" ]; }
# The user goes on typing in the front application before opening the menu again (the
# compositor is done with the menu's window by then: a reopening within a few milliseconds of
# the close is not what this test is about).
close_menu() { keys Escape; front_focused_again; keys x; wait_front_text 5 "x"; clear_wayland_front; }

swaymsg -q seat - cursor set 300 200
open_wayland_menu
wait_for 5 panel_at 305 200 || fail "the menu is not beside the pointer at 300,200: $(panel_geometry)"
panel=$(panel_window)
[ -n "$panel" ] || fail "sway shows no window of the menu"
# The history list opens beside the menu, which grows and stays where it is.
keys Down Right
wait_for 5 panel_wider_than 250 || fail "the history list did not open"
wait_for 5 panel_at 305 200 || fail "the menu moved as its list opened: $(panel_geometry)"
close_menu

# Near the bottom-right corner the menu stays on the screen (1280x800).
swaymsg -q seat - cursor set 1270 790
open_wayland_menu
# One window for the program's life, mapped again at each opening.
[ "$(panel_window)" = "$panel" ] || fail "the menu opened in window $(panel_window), not in $panel"
read -r _ _ width height < <(panel_geometry)
wait_for 5 panel_at $((1280 - width)) $((800 - height)) || fail "the menu leaves the screen: $(panel_geometry)"
close_menu

# Another window takes the focus: the menu has lost the keyboard and goes.
open_wayland_menu
swaymsg -q '[app_id=kestrova-front] focus'
wait_for 5 panel_gone || fail "the paste menu stayed on screen when it lost the focus"
echo "wayland panel at pointer ok"
