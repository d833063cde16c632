# Texts another application copies are recorded in the store, newest first, stamped with this
# device's identifier; what was copied before the start is not.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
trap end_copies EXIT

copy_text "copied before the start"
start_kestrova
wait_for 10 tray_has_icon kestrova || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "no tray icon"; }
wait_for 5 test -s "$KESTROVA_DATA_DIR/clips.sqlite" || fail "no clips store"
device=$(sed -n 's/^device=//p' "$XDG_CONFIG_HOME/Kestrova/Kestrova.conf")
[ ${#device} -eq 36 ] || fail "no device identifier: '$device'"

texts=("first copy" "second copy, with a comma" "third: ünïcødé ✓")
for text in "${texts[@]}"; do
  copy_text "$text"
  wait_for 5 history_has "$text" || { history_rows >&2; fail "not recorded: $text"; }
done

expected=$(printf '%s\n' "1|$device|${texts[2]}" "2|$device|${texts[1]}" "3|$device|${texts[0]}")
actual=$(history_rows)
[ "$actual" = "$expected" ] || fail "history is:
$actual
expected:
$expected"

quit_from_tray
wait_for 5 bash -c "! kill -0 $KESTROVA_PID 2>/dev/null" || fail "Quit did not end Kestrova"
echo "history recorder ok"
