# In a Wayland session (sway) the paste menu opens next to the pointer, where the compositor
# tells us the pointer (sway centres its floating windows; the menu is moved there all the same),
# kept on the screen at its edges; with no pointer on the seat it opens in the middle of the
# screen. The front application gets the focus back each time.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"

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
panel_at() { [ "$(panel_geometry | cut -d' ' -f1,2)" = "$1 $2" ]; }
panel_centred() {
  read -r x y w h < <(panel_geometry) || return 1
  [ $((x + w / 2 - 640)) -ge -1 ] && [ $((x + w / 2 - 640)) -le 1 ] && [ $((y + h / 2 - 400)) -ge -1 ] \
    && [ $((y + h / 2 - 400)) -le 1 ]
}
close_menu() { keys Escape; front_focused_again; }

swaymsg -q seat - cursor set 300 200
open_wayland_menu
wait_for 5 panel_at 305 200 || fail "the menu is not beside the pointer at 300,200: $(panel_geometry)"
close_menu

# Near the bottom-right corner the menu stays on the screen (1280x800).
swaymsg -q seat - cursor set 1270 790
open_wayland_menu
read -r _ _ width height < <(panel_geometry)
wait_for 5 panel_at $((1280 - width)) $((800 - height)) || fail "the menu leaves the screen: $(panel_geometry)"
close_menu

# The seat loses its pointer: nobody knows where it is, the menu opens in the middle.
kill $pointer_pid
wait $pointer_pid 2>/dev/null || true
open_wayland_menu
wait_for 5 panel_centred || fail "the menu is not centred: $(panel_geometry)"
close_menu
echo "wayland panel at pointer ok"
