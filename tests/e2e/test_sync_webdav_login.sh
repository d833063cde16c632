# Two profiles sync through a WebDAV server that asks for a login. Each profile's password goes
# from `kestrova sync webdav … --user` into its own desktop keyring (gnome-keyring's Secret
# Service on its session bus), never into a settings file, and comes back from there to log in.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sync_lib.sh"
command -v gnome-keyring-daemon >/dev/null || fail "gnome-keyring is missing (scripts/setup installs it)"
rclone_pid= keyring_a= keyring_b=
finish() {
  stop_both
  for pid in "$rclone_pid" "$keyring_a" "$keyring_b"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done
}
trap finish EXIT
secrets_served() { dbus_name_owned org.freedesktop.secrets; }
# start_keyring DATA RUNTIME: an unlocked keyring daemon on the current session bus; prints its pid.
start_keyring() {
  mkdir -p "$1" "$2" && chmod 700 "$2"
  printf 'keyring-login' | XDG_DATA_HOME="$1" XDG_RUNTIME_DIR="$2" \
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  echo $!
}
password='s3cret pass'

start_webdav_server --user kestrova --pass "$password"
py -c "
import sys, urllib.request, urllib.error
try:
    urllib.request.urlopen('http://127.0.0.1:$port/', timeout=5)
except urllib.error.HTTPError as e:
    sys.exit(e.code != 401)
sys.exit(1)" || fail "the server lets anyone in"

keyring_a=$(start_keyring "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR/a")
wait_for 15 secrets_served || fail "no Secret Service on A's bus"
start_b_bus
keyring_b=$(DBUS_SESSION_BUS_ADDRESS="$B_BUS" start_keyring "$work/b/home/.local/share" "$work/b/runtime")
wait_for 15 env DBUS_SESSION_BUS_ADDRESS="$B_BUS" bash -c "$(declare -f dbus_name_owned); dbus_name_owned org.freedesktop.secrets" \
  || fail "no Secret Service on B's bus"

export KESTROVA_SYNC_POLL_MS=1000 # the test can't wait out a real poll interval
url="http://127.0.0.1:$port/kestrova"
# A wrong password is tried at once and refused: exit 1, the reason, nothing stored.
set +e; printf 'wrong\n' | "$KESTROVA_BIN" sync webdav "$url" --user kestrova >/dev/null 2>"$work/err"; code=$?; set -e
[ "$code" -eq 1 ] && grep -q 'refused the user name or password' "$work/err" \
  || fail "a wrong password was taken ($code): $(cat "$work/err")"
! grep -q 'webdav' "$XDG_CONFIG_HOME/Kestrova/Kestrova.conf" 2>/dev/null || fail "the refused target was stored"
printf '%s\n' "$password" | "$KESTROVA_BIN" sync webdav "$url" --user kestrova >/dev/null || fail "sync webdav on A"
printf '%s\n' "$password" | b sync webdav "$url" --user kestrova >/dev/null || fail "sync webdav on B"
for conf in "$XDG_CONFIG_HOME/Kestrova/Kestrova.conf" "$work/b/config/Kestrova/Kestrova.conf"; do
  grep -q 'kestrova' "$conf" || fail "the user is not in $conf"
  ! grep -rqF "$password" "$(dirname "$conf")" || fail "the password is in a settings file: $conf"
done
[ "$(secret-tool search --all server Kestrova 2>/dev/null | grep -c '^secret = ')" -ge 1 ] \
  || fail "A's keyring holds no Kestrova secret"

start_both
check_round_trip
[ -d "$work/dav/kestrova/iCloud.Kestrova/devices" ] || fail "nothing on the server: $(find "$work/dav" | head)"
! grep -qF "$password" "$work/kestrova.log" "$work/kestrova-b.log" || fail "a log shows the password"
echo "sync through WebDAV with a login kept in the Secret Service ok"
