# Two profiles sync through a WebDAV server: rclone serving a folder on loopback, started and
# stopped here.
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
export KESTROVA_SYNC_POLL_MS=1000 # the test can't wait out a real poll interval
start_b_bus
url="http://127.0.0.1:$port/kestrova"
set +e; "$KESTROVA_BIN" sync webdav "http://example.com/dav" 2>"$work/err"; code=$?; set -e
[ "$code" -eq 1 ] && grep -q 'https' "$work/err" || fail "plain http to another machine was taken ($code): $(cat "$work/err")"
"$KESTROVA_BIN" sync webdav "$url" >/dev/null || fail "sync webdav on A"
b sync webdav "$url" >/dev/null || fail "sync webdav on B"
start_both
check_round_trip
[ -d "$work/dav/kestrova/iCloud.Kestrova.Clips/devices" ] || fail "nothing on the server: $(find "$work/dav" | head)"
! find "$work/dav" -name '*.part' | grep -q . || fail "temporary files left on the server"
echo "sync through WebDAV ok"
