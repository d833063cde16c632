# Kestrova starts on an empty HOME, docks its tray icon, refuses a second instance, and quits.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_kestrova
wait_for 10 tray_has_icon kestrova || { xwininfo -root -tree >&2; cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "no tray icon"; }
wait_for 5 dbus_name_owned io.kestrova.Kestrova || fail "instance name not owned"

second=$("$KESTROVA_BIN" 2>&1) || fail "second start exited non-zero"
[[ "$second" == *"already running"* ]] || fail "second start said: $second"
kill -0 "$KESTROVA_PID" || fail "first instance ended"

grep -q '^device=' "$XDG_CONFIG_HOME/Kestrova/Kestrova.conf" || fail "no device identifier stored"


quit_from_tray
wait_for 5 bash -c "! kill -0 $KESTROVA_PID 2>/dev/null" || fail "Quit did not end Kestrova"
wait "$KESTROVA_PID" || fail "Kestrova exited non-zero after Quit"
echo "startup ok"
