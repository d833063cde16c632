# Helpers for the end-to-end tests in a Wayland session (wayland-desktop): sway's view of the
# windows, keys typed through the compositor (wayland_keys: a keyboard with the US layout; wtype
# would give each run a keymap of its own, which Xwayland's clients pick up late), the Wayland
# clipboard with wl-clipboard.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# sway_views: one "FOCUSED APP VISIBLE FLOATING" line per window sway manages; APP is a Wayland
# window's app_id or an X window's WM_CLASS instance.
sway_views() {
  swaymsg -r -t get_tree | py -c '
import json, sys
def walk(node):
    app = node.get("app_id") or (node.get("window_properties") or {}).get("instance")
    if node.get("type") in ("con", "floating_con") and node.get("pid"):
        print(int(node.get("focused", False)), app, int(node.get("visible", False)),
              int(node.get("type") == "floating_con"))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
# focused_app: the APP of the window with the keyboard focus (empty when none has it).
focused_app() { sway_views | awk '$1 == 1 { print $2 }'; }
focus_is() { [ "$(focused_app)" = "$1" ]; }

# Starts the Wayland-native front application with the keyboard focus. Its text in $FRONT_OUT,
# the keys it sees held in $FRONT_OUT.held, its PID in FRONT_PID.
start_wayland_front() {
  FRONT_OUT="$KESTROVA_E2E_WORK/front.txt"
  rm -f "$FRONT_OUT" "$FRONT_OUT.held"
  QT_QPA_PLATFORM=wayland "$KESTROVA_WAYLAND_FRONT" "$FRONT_OUT" >"$KESTROVA_E2E_WORK/front.log" 2>&1 &
  FRONT_PID=$!
  wait_for 10 test -e "$FRONT_OUT" || { cat "$KESTROVA_E2E_WORK/front.log" >&2; fail "front application did not start"; }
  wait_for 10 focus_is kestrova-front || fail "front application has no focus (focus: $(focused_app))"
}
# A key's release reaches the front application after the press that changed its text: wait
# for no key held rather than look once.
front_keys_held() { cat "$FRONT_OUT.held" 2>/dev/null; }
no_front_keys_held() { [ -z "$(front_keys_held)" ]; }

# Kestrova in the background (its output in $KESTROVA_E2E_WORK/kestrova.log), returning once it
# serves commands: a data command waits on the instance until its start-up has run.
start_kestrova_ready() {
  start_kestrova "$@"
  wait_for 20 dbus_name_owned io.kestrova.Kestrova || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "Kestrova did not start"; }
  "$KESTROVA_BIN" history >/dev/null || fail "Kestrova does not answer"
}

# The user presses Shift+Super+V, which sway's binding turns into "kestrova menu".
press_menu_shortcut() { keys Super+Shift+v; }
# The paste panel: Kestrova's window has the keyboard focus.
panel_focused() { focus_is kestrova; }
panel_gone() { ! sway_views | awk '$2 == "kestrova" && $3 == 1 { found = 1 } END { exit !found }'; }
open_wayland_menu() {
  press_menu_shortcut
  wait_for 5 panel_focused || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; sway_views >&2
    fail "paste menu did not take the focus (focus: $(focused_app))"; }
}
# keys KEY...: the user types these keys or chords (xkb names: Down, Return, Super+Shift+v).
keys() { "$KESTROVA_WAYLAND_KEYS" "$@"; }

# wayland_copy TEXT: a Wayland-native application (wl-copy) takes the clipboard with TEXT.
wayland_copy() {
  printf %s "$1" | wl-copy
  wait_for 5 wayland_clipboard_is "$1" || fail "wl-copy did not take the clipboard with: $1"
}
wayland_clipboard_is() { [ "$(wl-paste -n 2>/dev/null)" = "$1" ]; }

# Width of Kestrova's open panel as sway has it (empty when none is open).
panel_width() {
  swaymsg -r -t get_tree | py -c '
import json, sys
def walk(node):
    if (node.get("window_properties") or {}).get("instance") == "kestrova" and node.get("visible"):
        print(node["rect"]["width"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' | head -n1
}
panel_wider_than() { [ "$(panel_width)" -gt "$1" ] 2>/dev/null; }

# The front application has the focus again and the panel is gone.
front_focused_again() {
  wait_for 5 focus_is kestrova-front || fail "the front application did not get the focus back (focus: $(focused_app))"
  wait_for 5 panel_gone || fail "the paste menu stayed on screen"
}
clear_wayland_front() { keys F12; wait_front_text 5 ""; }
