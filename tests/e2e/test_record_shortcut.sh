# A paste shortcut recorded in the settings window is stored in its shared form and takes
# effect at once: the new chord opens the paste menu, the old one no longer does. While the
# recorder listens, the old chord reaches it instead of opening the menu, and so does a chord
# that another program holds, which the recorder then says is taken.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
config="$XDG_CONFIG_HOME/Kestrova/Kestrova.conf"

start_kestrova_with_shortcuts
"$KESTROVA_BIN" settings
settings=$(xdotool search --sync --onlyvisible --name '^Kestrova Settings$' | head -n1)
xdotool windowactivate --sync "$settings"

# The paste recorder is the first field of the first section. While it listens, Kestrova lets go
# of its chords, so the chord goes to the recorder; recording it takes the chord again.
wait_for 5 chord_grabbed v 65 || fail "Kestrova does not hold Shift+Super+V"
xdotool mousemove --window "$settings" 300 40 click 1
wait_for 5 chord_free v 65 || fail "the listening recorder left Shift+Super+V grabbed"
xdotool key super+shift+v
wait_for 5 chord_grabbed v 65 || fail "recording Shift+Super+V did not end the recording"
panel_closed || fail "the old chord opened the menu while the recorder was listening"
stored() { grep -q "^globalShortcut.contextHotKey=\"{\\\\\"carbonKeyCode\\\\\":$1,\\\\\"carbonModifiers\\\\\":$2}\"" "$config"; }
wait_for 5 stored 9 768 || fail "recording the same chord changed it: $(grep contextHotKey "$config")"

xdotool mousemove --window "$settings" 300 40 click 1
wait_for 5 chord_free v 65 || fail "the recorder did not listen again"
xdotool key ctrl+alt+k
wait_for 5 stored 40 6144 || fail "Ctrl+Alt+K not stored: $(grep contextHotKey "$config")"

wait_for 5 chord_free v 65 || fail "the old chord is still grabbed"
wait_for 5 chord_grabbed k 12 || fail "the new chord is not grabbed"
xdotool key ctrl+alt+k
wait_for 5 panel_open || fail "the new chord does not open the menu"
xdotool key Escape
wait_for 5 panel_closed || fail "Escape did not close the menu"

# A chord another program holds: the recorder still gets it, stores it and says it is taken.
grab_elsewhere t 12  # Ctrl+Alt+T
trap 'kill "$GRAB_PID" 2>/dev/null || true' EXIT
xdotool windowactivate --sync "$settings"
xdotool mousemove --window "$settings" 300 40 click 1
xdotool key ctrl+alt+t
wait_for 5 stored 17 6144 || fail "the recorder did not get Ctrl+Alt+T: $(grep contextHotKey "$config")"
wait_for 5 grep -q 'Ctrl+Alt+T is already used by another program' "$KESTROVA_E2E_WORK/kestrova.log" \
  || fail "the user was not told that Ctrl+Alt+T is taken"
"$KESTROVA_BIN" quit
echo "record shortcut ok"
