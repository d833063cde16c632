# A history entry picked with the keys in the paste menu reaches the front application, leaves
# the history, and comes back as the newest entry when the recorder sees the clipboard change.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
trap end_copies EXIT

skip_first_run
start_front_app
start_kestrova_with_shortcuts
for text in "older entry" "newest entry"; do
  copy_text "$text"
  wait_for 5 history_has "$text" || { history_rows >&2; fail "not recorded: $text"; }
done
device=$(sed -n 's/^device=//p' "$XDG_CONFIG_HOME/Kestrova/Kestrova.conf")

# Down onto History opens its list, Right hands it the keyboard (the newest entry is selected),
# Down selects the older entry, Return pastes it.
open_menu_at 300 200
xdotool key Down Right Down Return
wait_front_text 5 "older entry"
wait_for 5 panel_closed || fail "the menu stayed open after the paste"
front_has_focus || fail "the front application lost the focus"

expected=$(printf '%s\n' "1|$device|older entry" "2|$device|newest entry")
wait_for 5 bash -c "source '$(dirname "$0")/lib.sh'; [ \"\$(history_rows)\" = '$expected' ]" \
  || fail "history after the paste is: $(history_rows)"
no_keys_down || fail "keys left down: $(keys_down)"
echo "paste history ok"
