# A paste shortcut that another program already holds: Kestrova keeps running, tells the user
# which combination could not be registered, and the add shortcut still works.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

grab_elsewhere v 65  # Shift+Super+V
trap 'kill "$GRAB_PID" 2>/dev/null || true' EXIT
start_front_app
start_kestrova_with_shortcuts
log="$KESTROVA_E2E_WORK/kestrova.log"
wait_for 5 grep -q 'Shift+Super+V is already used by another program' "$log" \
  || { cat "$log" >&2; fail "no message about the taken paste shortcut"; }
wait_for 5 bash -c 'xdotool search --onlyvisible --name "^Kestrova$" | grep -q .' || fail "the user was not told"
kill -0 "$KESTROVA_PID" || fail "Kestrova ended"
! grep -q 'Shift+Super+C' "$log" || fail "the add shortcut was reported too"

# The add shortcut was registered all the same.
xdotool windowactivate --sync "$FRONT_WINDOW"
xdotool type --delay 5 "still works"
wait_front_text 5 "still works"
xdotool key ctrl+slash super+shift+c
wait_for 5 bash -c '[ "$(xclip -o -selection clipboard 2>/dev/null)" == "still works" ]' || fail "the add shortcut did not copy"
echo "shortcut taken ok"
