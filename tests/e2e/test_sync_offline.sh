# Two profiles edit the same snippet while one of them can't sync through their folder: its
# folder is gone (an unmounted share), then the program is stopped (check_offline_edits).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sync_lib.sh"
trap stop_both EXIT
export KESTROVA_SYNC_POLL_MS=500 # the test can't wait out a real poll interval
start_b_bus
mkdir -p "$work/target"
ln -s "$work/target" "$work/mount" # A reaches the folder through a mount point that can vanish
"$KESTROVA_BIN" sync folder "$work/mount" >/dev/null || fail "sync folder on A"
b sync folder "$work/target" >/dev/null || fail "sync folder on B"
start_both
TARGET_FILES=$work/target
go_offline() { rm "$work/mount"; }
come_back() { ln -s "$work/target" "$work/mount"; }
check_offline_edits
echo "offline edits through a folder ok"
