# A history entry picked with the keys in the paste menu reaches the front application, leaves
# the history, and comes back as the newest entry when the recorder sees the clipboard change.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
trap end_copies EXIT

start_with_two_clips

# Down onto History opens its list, Right hands it the keyboard (the newest entry is selected),
# Down selects the older entry, Return pastes it.
open_menu_at 300 200
xdotool key Down Right Down Return
wait_front_text 5 "older entry"
wait_for 5 panel_closed || fail "the menu stayed open after the paste"
front_has_focus || fail "the front application lost the focus"

older_came_back_on_top
no_keys_down || fail "keys left down: $(keys_down)"
echo "paste history ok"
