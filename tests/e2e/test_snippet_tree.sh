# The snippet tree of the paste menu, worked as a user works it: a letter typed at the menu
# opens the tree searching for it and the typing goes on into the search; Return pastes the
# first match. With the arrow keys: into the tree, into a folder, and Return pastes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

skip_first_run # before the data commands write the preferences file
printf 'Hello there' | "$KESTROVA_BIN" snippet add --title Greeting || fail "snippet add Greeting"
printf 'Kind regards' | "$KESTROVA_BIN" snippet add --title Signature --folder Work || fail "snippet add Signature"
printf 'Best wishes' | "$KESTROVA_BIN" snippet add --title Wishes --folder Work || fail "snippet add Wishes"

start_front_app
start_kestrova_with_shortcuts

# Typing: "w" opens the tree searching for "w" (Work and Wishes match), "i" narrows it to Wishes.
open_menu_at 300 200
xdotool type --delay 80 'wi'
xdotool key Return
wait_for 5 panel_closed || fail "Return in the search did not close the menu"
wait_front_text 5 'Best wishes'
clear_front

# Keys: Down to Snippets (History, Clear History, Snippets), Right into the tree (Greeting is
# selected), Return pastes it.
open_menu_at 300 200
xdotool key --delay 80 Down Down Down Right Return
wait_for 5 panel_closed || fail "Return in the tree did not close the menu"
wait_front_text 5 'Hello there'
clear_front

# Into the folder: Down to Work, Return opens it (Wishes, then Signature: an added snippet goes
# to the top of its folder), Down Down to Signature, Return pastes.
open_menu_at 300 200
xdotool key --delay 80 Down Down Down Right Down Return Down Down Return
wait_for 5 panel_closed || fail "Return on a folder member did not close the menu"
wait_front_text 5 'Kind regards'

no_keys_down || fail "keys left down: $(keys_down)"
echo "snippet tree ok"
