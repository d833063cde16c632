# On the private desktop of tests/e2e/desktop: the unpacked package's kestrova docks its tray
# icon and quits when told.
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"

start_kestrova
wait_for 10 tray_has_icon kestrova || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "no tray icon"; }
"$KESTROVA_BIN" quit || fail "kestrova quit failed"
wait "$KESTROVA_PID" || fail "Kestrova exited non-zero after quit"
