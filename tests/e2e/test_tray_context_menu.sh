# A right click on the tray icon offers the commands of the tray's window, each opening its
# window: "Quick Add...", "Snippet Editor...", "Settings...", and "Quit" last.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
work=$KESTROVA_E2E_WORK

start_kestrova
wait_for 10 tray_has_icon kestrova || { cat "$work/kestrova.log" >&2; fail "no tray icon"; }

window_named() { xdotool search --onlyvisible --name "^$1\$" >/dev/null; }
choose() { # choose KEYS...: the command the keys pick in the icon's menu, which then closes
  tray_context_menu "$@"
  wait_for 5 panel_closed || fail "the menu stayed open after $*"
}

choose Down Return
wait_for 5 window_named 'Add Snippet' || fail "Quick Add... opened no Add Snippet window"
choose Down Down Return
wait_for 5 window_named Kestrova || fail "Snippet Editor... opened no editor"
choose Up Up Return
wait_for 5 window_named 'Kestrova Settings' || fail "Settings... opened no settings window"
quit_from_tray
wait_for 5 bash -c "! kill -0 $KESTROVA_PID 2>/dev/null" || fail "Quit, the last command, did not end Kestrova"
echo "tray context menu ok"
