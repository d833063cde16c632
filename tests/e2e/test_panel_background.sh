# The paste menu draws its own background on every desktop: opened over a white and over a black
# window, without and with a compositor (xcompmgr), its pixels barely change with what is
# beneath, and a frame sets it apart from the white. When the compositor stops while the menu is
# open, the menu turns opaque, not black. With KESTROVA_SHOTS_DIR set, the shots are kept there.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
shots=$KESTROVA_E2E_WORK/shots
mkdir -p "$shots"
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT

# Two plain windows side by side: white on the left half of the screen, black on the right.
plain_window() {
  py - "$1" "$2" <<'PY' &
import sys, tkinter as tk
root = tk.Tk(className="KestrovaPlain")
root.title("plain-" + sys.argv[1])
root.geometry(sys.argv[2])
root.configure(bg=sys.argv[1])
root.mainloop()
PY
  pids+=($!)
  xdotool search --sync --onlyvisible --name "^plain-$1\$" >/dev/null
}
plain_window white 620x740+0+30
plain_window black 620x740+640+30

skip_first_run
start_kestrova_with_shortcuts

# shoot NAME X Y: opens the menu with the pointer at X Y (nothing under the pointer is
# highlighted), saves the panel's pixels as NAME.png and the screen as NAME-screen.png.
shoot() {
  open_menu_at "$2" "$3"
  local x y w h; read -r x y w h <<<"$(panel_geometry)"
  import -window root "$shots/$1-screen.png"
  convert "$shots/$1-screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$shots/$1.png"
}
# difference A B: how far two shots differ, from 0 (the same) to 1 (white against black).
# (compare exits 1 when the images differ at all.)
difference() { { compare -metric MAE "$shots/$1.png" "$shots/$2.png" null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
# Its own background: the shots over white and over black barely differ.
same_background() {
  local d; d=$(difference "$1" "$2")
  below "$d" 0.08 || fail "the panel over white and over black differ by $d ($1, $2): it shows what is beneath"
}
# A frame: over white, the panel's outermost column is darker than its background beside it.
framed() {
  local edge inner
  edge=$(convert "$shots/$1.png" -crop 1x80+0+30 -format '%[fx:mean]' info:)
  inner=$(convert "$shots/$1.png" -crop 1x80+4+30 -format '%[fx:mean]' info:)
  below "$edge" "$(awk -v i="$inner" 'BEGIN { print i - 0.1 }')" || fail "no frame over white ($1: $edge against $inner)"
}

shoot opaque-over-white 60 200
xdotool key Escape; wait_for 5 panel_closed || fail "Escape did not close the menu"
shoot opaque-over-black 700 200
xdotool key Escape; wait_for 5 panel_closed || fail "Escape did not close the menu"
same_background opaque-over-white opaque-over-black
framed opaque-over-white

xcompmgr -n >"$KESTROVA_E2E_WORK/xcompmgr.log" 2>&1 &
compositor=$!
pids+=($compositor)
wait_for 10 selection_owned _NET_WM_CM_S0 || fail "xcompmgr did not start"
shoot composited-over-white 60 200
xdotool key Escape; wait_for 5 panel_closed || fail "Escape did not close the menu"
shoot composited-over-black 700 200
same_background composited-over-white composited-over-black
framed composited-over-white

# The compositor stops while the menu is open over black: the menu repaints opaque, as without one.
kill "$compositor"
no_compositor() { ! selection_owned _NET_WM_CM_S0; }
wait_for 10 no_compositor || fail "xcompmgr did not stop"
opaque_again() {
  local x y w h; read -r x y w h <<<"$(panel_geometry)"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$shots/after-compositor.png"
  below "$(difference after-compositor opaque-over-black)" 0.08
}
wait_for 10 opaque_again || fail "after the compositor stopped the panel differs by $(difference after-compositor opaque-over-black) from an opaque one"
[ -z "${KESTROVA_SHOTS_DIR:-}" ] || cp "$shots"/*.png "$KESTROVA_SHOTS_DIR"/
echo "panel background ok"
