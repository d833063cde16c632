# Two profiles sync through a folder, as a file-sync program or a network share would give them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sync_lib.sh"
trap stop_both EXIT
start_b_bus
mkdir -p "$work/target"
"$KESTROVA_BIN" sync folder "$work/target" | grep -q 'Syncing through' || fail "sync folder on A"
b sync folder "$work/target" >/dev/null || fail "sync folder on B"
set +e; "$KESTROVA_BIN" sync folder relative/path 2>"$work/err"; code=$?; set -e
[ "$code" -eq 1 ] && grep -q 'absolute path' "$work/err" || fail "a relative folder was taken ($code): $(cat "$work/err")"
"$KESTROVA_BIN" sync status | grep -q "Sync target: folder $work/target" || fail "status: $("$KESTROVA_BIN" sync status)"
start_both
check_round_trip
ls "$work/target/iCloud.Kestrova/devices" | wc -l | grep -qx 2 || fail "device folders: $(ls "$work/target/iCloud.Kestrova/devices")"
"$KESTROVA_BIN" sync off | grep -q 'Sync is off' || fail "sync off"
"$KESTROVA_BIN" sync status | grep -q 'Not syncing' || fail "status after off: $("$KESTROVA_BIN" sync status)"
echo "sync through a folder ok"
