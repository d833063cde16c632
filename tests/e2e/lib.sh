# Helpers for end-to-end tests. Poll with a bound for what a test waits on; never sleep blindly.

fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_for SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds or time runs out.
wait_for() {
  local deadline=$(( $(date +%s%N) + $1 * 1000000000 )); shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

# Debian's python3 (has tkinter), whatever python3 comes first on PATH.
py() { /usr/bin/python3 "$@"; }

# selection_owned NAME: some client owns the X selection NAME.
selection_owned() {
  py - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, sys.argv[1].encode(), 0)) else 1)
PY
}

window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# tray_has_icon CLASS: a window of that WM_CLASS is docked inside the tray host.
tray_has_icon() {
  xwininfo -root -tree | awk -v cls="\"$1\"" '
    /"trayer"/ { depth = match($0, /[^ ]/); inside = 1; next }
    inside { d = match($0, /[^ ]/); if (d <= depth) inside = 0; else if (index($0, cls)) found = 1 }
    END { exit found ? 0 : 1 }'
}

# dbus_name_owned NAME: NAME has an owner on the session bus.
dbus_name_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

# Starts Kestrova in the background; its PID in KESTROVA_PID, its output in $KESTROVA_E2E_WORK/kestrova.log.
start_kestrova() {
  "$KESTROVA_BIN" "$@" >"$KESTROVA_E2E_WORK/kestrova.log" 2>&1 &
  KESTROVA_PID=$!
}

# tray_icon_window CLASS: the id of the docked icon window of that WM_CLASS.
tray_icon_window() {
  xwininfo -root -tree | awk -v cls="\"$1\"" '
    /"trayer"/ { depth = match($0, /[^ ]/); inside = 1; next }
    inside { d = match($0, /[^ ]/); if (d <= depth) inside = 0; else if (index($0, cls) && !id) id = $1 }
    END { if (id) print id }'
}

# quit_from_tray: right-click the tray icon and choose "Quit", the last row of its menu.
quit_from_tray() {
  local icon; icon=$(tray_icon_window kestrova)
  [ -n "$icon" ] || fail "no tray icon to click"
  xdotool mousemove --window "$icon" 4 4 click 3
  sleep 0.3
  xdotool key Up Return
}
