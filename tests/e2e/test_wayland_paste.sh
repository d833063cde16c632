# In a Wayland session (sway) the whole road of a paste works with the keys, into a Wayland-native
# application: the desktop's binding opens the menu, which takes the focus; copies made with
# wl-copy are recorded; Down, Right, Return paste the newest entry; a letter searches the
# snippets and Return pastes the match; a launch's activation token reaches the panel; Escape
# pastes nothing. The front application gets the
# focus back every time, and no key is left down.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"

skip_first_run  # before the data command writes the profile
printf %s "zebra crossing" | "$KESTROVA_BIN" snippet add --title Zebra >/dev/null

start_wayland_front
start_kestrova_ready
for text in "older entry" "newest entry"; do
  wayland_copy "$text"
  wait_for 5 history_has "$text" || { history_rows >&2; fail "not recorded: $text"; }
done

open_wayland_menu
keys Down Right Return
wait_front_text 5 "newest entry"
front_focused_again
wait_for 5 no_front_keys_held || fail "keys left down: $(front_keys_held)"

clear_wayland_front
open_wayland_menu
keys z
wait_for 5 panel_wider_than 250 || fail "typing a letter opened no snippet list"
keys Return
wait_front_text 5 "zebra crossing"
front_focused_again

# A binding's launch passes its activation token on to the window it opens; Escape pastes nothing.
clear_wayland_front
XDG_ACTIVATION_TOKEN=token-of-the-launch "$KESTROVA_BIN" menu
wait_for 5 panel_focused || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; sway_views >&2; fail "kestrova menu did not open the menu"; }
panel=$(xdotool search --onlyvisible --classname '^kestrova$' | head -n1)
xprop -id "$panel" _NET_STARTUP_ID | grep -qF '"token-of-the-launch"' \
  || fail "the panel does not carry the launch's token: $(xprop -id "$panel" _NET_STARTUP_ID)"
keys Escape
front_focused_again
# A paste would come right after the focus; the key typed now lands after it.
keys x
wait_for 5 front_text_is "x" || fail "Escape pasted: front application holds '$(front_text)'"
wait_for 5 no_front_keys_held || fail "keys left down: $(front_keys_held)"
echo "wayland paste ok"
