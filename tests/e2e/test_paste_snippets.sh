# Snippets reach the front application through the paste menu, worked entirely with the keys:
# a letter opens the snippet tree searching for it and Return pastes the first match; with the
# history off, Down, Right, Down, Return pastes the second snippet of the library.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

skip_first_run  # before the data commands write the profile
add() { printf %s "$3" | "$KESTROVA_BIN" snippet add --title "$1" ${2:+--folder "$2"} >/dev/null; }
add Zebra Animals "zebra crossing"
add Beta "" "beta text"
add Alpha "" "alpha text"

start_front_app
start_kestrova_with_shortcuts

open_menu_at 300 200
xdotool key z
wait_for 5 bash -c "source '$(dirname "$0")/lib.sh'; [ \"\$(panel_geometry | cut -d' ' -f3)\" -gt 250 ]" \
  || fail "typing a letter opened no snippet list"
xdotool key Return
wait_front_text 5 "zebra crossing"
wait_for 5 panel_closed || fail "the menu stayed open after the paste"
front_has_focus || fail "the front application lost the focus"

# The history rows go away with the history: the library's own rows are the first ones.
quit_kestrova
printf 'clipHistory=false\n' >>"$XDG_CONFIG_HOME/Kestrova/Kestrova.conf"
start_kestrova_with_shortcuts
clear_front
open_menu_at 300 200
xdotool key Down Right Down Return
wait_front_text 5 "beta text"
wait_for 5 panel_closed || fail "the menu stayed open after the paste"
no_keys_down || fail "keys left down: $(keys_down)"
echo "paste snippets ok"
