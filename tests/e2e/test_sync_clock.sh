# A computer whose clock runs two days fast (profile A) syncs through a WebDAV server with B (rclone
# on loopback): A says so and sends nothing; once its clock is right, what it saved meanwhile
# reaches B at once, stamped by the right clock (stamped two days ahead, B would hold it back).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sync_lib.sh"
rclone_pid=
finish() {
  stop_both
  [ -n "$rclone_pid" ] && kill "$rclone_pid" 2>/dev/null || true
}
trap finish EXIT
start_webdav_server
export KESTROVA_SYNC_POLL_MS=500 # the test can't wait out a real poll interval
start_b_bus
url="http://127.0.0.1:$port/kestrova"
"$KESTROVA_BIN" sync webdav "$url" >/dev/null || fail "sync webdav on A"
b sync webdav "$url" >/dev/null || fail "sync webdav on B"
b >"$work/kestrova-b.log" 2>&1 &
B_PID=$!
KESTROVA_CLOCK_OFFSET_MS=$((2 * 86400 * 1000)) start_kestrova
A_PID=$KESTROVA_PID
wait_for 15 dbus_name_owned io.kestrova.Kestrova || { cat "$work/kestrova.log" >&2; fail "A did not start"; }

a_clock_wrong() { "$KESTROVA_BIN" sync status | grep -q "This computer's clock is 2 days ahead of the sync server's"; }
wait_for 30 a_clock_wrong || fail "A does not say its clock is wrong: $("$KESTROVA_BIN" sync status)"
wait_for 30 b_synced || fail "B's status: $(b sync status)"
printf 'Saved with the clock two days fast' | "$KESTROVA_BIN" snippet add --title WrittenFast || fail "snippet add on A"
wait_for 30 b_synced || fail "B's status: $(b sync status)"
! grep -rqs WrittenFast "$work/dav" || fail "A sent its change with its clock wrong"

# The clock is set right (the program starts again with it).
"$KESTROVA_BIN" quit
wait "$A_PID" 2>/dev/null || true
start_kestrova
A_PID=$KESTROVA_PID
wait_for 15 dbus_name_owned io.kestrova.Kestrova || { cat "$work/kestrova.log" >&2; fail "A did not start again"; }
wait_for 30 b_lists WrittenFast || fail "B does not list what A saved: $(b snippets); A: $("$KESTROVA_BIN" sync status)"
a_synced() { "$KESTROVA_BIN" sync status | grep -q 'Last synced'; }
wait_for 30 a_synced || fail "A's status: $("$KESTROVA_BIN" sync status)"
echo "a clock two days fast ok"
