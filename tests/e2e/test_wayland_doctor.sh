# In a wlroots session, "kestrova doctor" names the session and the way each facility goes, and
# gives the lines that bind the two commands in the compositor's configuration.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"

report=$("$KESTROVA_BIN" doctor)
echo "$report"
expect() { grep -qF -- "$1" <<<"$report" || fail "doctor does not say: $1"; }
expect "Session: Wayland (sway)"
expect "Global shortcuts: bindings in the compositor's configuration"
expect "    bindsym Mod4+Shift+v exec kestrova menu"
expect "    bindsym Mod4+Shift+c exec kestrova add"
expect "Paste and copy keystrokes: the compositor's virtual keyboard (zwp_virtual_keyboard_manager_v1)"
expect "Clipboard: the compositor's data control (zwlr_data_control_manager_v1)"
expect "Paste menu: a focused window above the others, which gives the focus back as it closes, beside the pointer (found through zwlr_layer_shell_v1)"
expect "Front window: the compositor's list of windows (zwlr_foreign_toplevel_manager_v1)"
echo "wayland doctor ok"
