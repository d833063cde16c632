# Two profiles edit the same snippet while one of them can't reach their WebDAV server (rclone on
# loopback; A goes through a relay that the test cuts), then while it is stopped
# (check_offline_edits).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sync_lib.sh"
rclone_pid=
relay_pid=
finish() {
  stop_both
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null || true
  [ -n "$rclone_pid" ] && kill "$rclone_pid" 2>/dev/null || true
}
trap finish EXIT
start_webdav_server
relay_port=$(free_port)

# A's network: a relay to the server, which go_offline stops (with its connections).
start_relay() {
  /usr/bin/python3 - "$relay_port" "$port" <<'PY' & # not through py(): $! must be the relay itself
import socket, sys, threading
listen, target = int(sys.argv[1]), int(sys.argv[2])
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", listen))
server.listen()
def pipe(source, sink):
    try:
        while data := source.recv(65536):
            sink.sendall(data)
    except OSError:
        pass
    for end in (source, sink):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
while True:
    client, _ = server.accept()
    upstream = socket.create_connection(("127.0.0.1", target))
    threading.Thread(target=pipe, args=(client, upstream), daemon=True).start()
    threading.Thread(target=pipe, args=(upstream, client), daemon=True).start()
PY
  relay_pid=$!
  wait_for 15 listening "$relay_port" || fail "the relay did not start"
}
start_relay
export KESTROVA_SYNC_POLL_MS=500 # the test can't wait out a real poll interval
start_b_bus
"$KESTROVA_BIN" sync webdav "http://127.0.0.1:$relay_port/kestrova" >/dev/null || fail "sync webdav on A"
b sync webdav "http://127.0.0.1:$port/kestrova" >/dev/null || fail "sync webdav on B"
start_both
TARGET_FILES=$work/dav
go_offline() {
  kill "$relay_pid"
  wait "$relay_pid" 2>/dev/null || true
  relay_pid=
}
come_back() { start_relay; }
check_offline_edits
echo "offline edits through WebDAV ok"
