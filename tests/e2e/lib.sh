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

# copy_text TEXT: another application (xclip) takes the clipboard with TEXT and keeps it until
# something replaces it; returns once the clipboard answers with TEXT. PIDs in COPY_PIDS.
COPY_PIDS=()
copy_text() {
  printf %s "$1" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
  COPY_PIDS+=($!)
  wait_for 5 clipboard_is "$1" || fail "xclip did not take the clipboard with: $1"
}

# clipboard_is TEXT: the CLIPBOARD selection holds exactly TEXT.
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }

# end_copies: ends the xclip processes copy_text started that still own something.
end_copies() {
  local pid
  for pid in "${COPY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  COPY_PIDS=()
}

# history_rows: the clipboard history in the store, newest first, one "position|device|content"
# line per clip (contents without newlines).
history_rows() {
  sqlite3 -readonly "$KESTROVA_DATA_DIR/clips.sqlite" \
    "SELECT p.position + coalesce((SELECT position FROM ClipPosition WHERE pk = 0), 0), c.device, c.content FROM Clip AS c JOIN ClipPosition AS p USING (pk) ORDER BY p.position, c.id"
}

# history_has TEXT: the newest clip in the store has content TEXT.
history_has() { [ "$(history_rows | head -n1 | cut -d'|' -f3-)" = "$1" ]; }

# skip_first_run: a new profile says the walkthrough is done, so its window does not take the
# focus a test gives its front application. Tests of the walkthrough set KESTROVA_E2E_FIRST_RUN=1.
skip_first_run() {
  local config="$XDG_CONFIG_HOME/Kestrova/Kestrova.conf"
  [ -z "${KESTROVA_E2E_FIRST_RUN:-}" ] && [ ! -e "$config" ] || return 0
  mkdir -p "$(dirname "$config")"
  printf '[General]\nfirstLoad=false\n' >"$config"
}

# Starts Kestrova in the background; its PID in KESTROVA_PID, its output in $KESTROVA_E2E_WORK/kestrova.log.
start_kestrova() {
  skip_first_run
  "$KESTROVA_BIN" "$@" >"$KESTROVA_E2E_WORK/kestrova.log" 2>&1 &
  KESTROVA_PID=$!
}

# quit_kestrova: "kestrova quit", then waits until the process has ended. The command returns once
# the instance has given up its bus name; its shortcut grabs and its tray icon go a moment later
# with its X connection, and a new start before that would find them still there.
quit_kestrova() {
  "$KESTROVA_BIN" quit || fail "kestrova quit failed"
  wait_for 10 bash -c "! kill -0 $KESTROVA_PID 2>/dev/null" || fail "Kestrova did not end after quit"
}

# tray_icon_window CLASS: the id of the docked icon window of that WM_CLASS.
tray_icon_window() {
  xwininfo -root -tree | awk -v cls="\"$1\"" '
    /"trayer"/ { depth = match($0, /[^ ]/); inside = 1; next }
    inside { d = match($0, /[^ ]/); if (d <= depth) inside = 0; else if (index($0, cls) && !id) id = $1 }
    END { if (id) print id }'
}

# tray_context_menu KEYS...: right-click the tray icon, wait for its menu and pick with the keys.
# A click that comes while the icon is still being embedded is lost, so it clicks again.
tray_context_menu() {
  local icon attempt; icon=$(tray_icon_window kestrova)
  [ -n "$icon" ] || fail "no tray icon to click"
  wait_for 10 window_viewable "$icon" || fail "the tray host did not show the icon"
  # A click while the menu is on its way (a slow opening under load) closes it again: each click
  # waits long enough for the menu, as open_tray_menu's do.
  for attempt in 1 2 3; do
    xdotool mousemove --window "$icon" 4 4 click 3
    ! wait_for 5 panel_open || break
  done
  panel_open || fail "a right click on the tray icon showed no menu"
  # The keys reach the menu once it holds the keyboard, a moment after it is mapped.
  wait_for 5 keyboard_grabbed || fail "the tray icon's menu did not take the keyboard"
  xdotool key "$@"
}

# quit_from_tray: right-click the tray icon and choose "Quit", the last row of its menu.
quit_from_tray() { tray_context_menu Up Return; }

# --- the paste menu ---------------------------------------------------------------------------

# Starts the front application (front_app.py: a text box that records its text and the keys it
# gets) with the keyboard focus. Its text in $FRONT_OUT, its keys in $FRONT_OUT.keys, PID in FRONT_PID.
# start_front_app [WM_CLASS]
start_front_app() {
  FRONT_OUT="$KESTROVA_E2E_WORK/front.txt"
  rm -f "$FRONT_OUT" "$FRONT_OUT.keys"
  py "$(dirname "${BASH_SOURCE[0]}")/front_app.py" "$FRONT_OUT" "$@" &
  FRONT_PID=$!
  FRONT_WINDOW=$(xdotool search --sync --onlyvisible --name '^kestrova-front$' | head -n1)
  xdotool windowactivate --sync "$FRONT_WINDOW"
  wait_for 5 test -e "$FRONT_OUT" || fail "front application did not start"
  wait_for 5 front_has_focus || fail "front application has no focus"
}

front_text() { cat "$FRONT_OUT" 2>/dev/null; }
front_text_is() { [ "$(front_text)" == "$1" ]; }
# wait_front_text SECONDS TEXT: the front application's whole text becomes TEXT.
wait_front_text() { wait_for "$1" front_text_is "$2" || fail "front application holds '$(front_text)', not '$2'"; }
# Clears the front application's text (F12 there).
clear_front() { xdotool key F12; wait_for 5 front_text_is "" || fail "front application not cleared"; }

# The front application is the active window and has the X input focus.
front_has_focus() {
  xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$FRONT_WINDOW")" || return 1
  local focus; focus=$(xdotool getwindowfocus)
  [ "$focus" = "$FRONT_WINDOW" ] || xwininfo -children -id "$FRONT_WINDOW" | grep -q "$(printf '0x%x' "$focus")" \
    || xwininfo -tree -id "$FRONT_WINDOW" | grep -q "$(printf '0x%x' "$focus") "
}

# Ids of Kestrova's mapped override-redirect top-level windows (the paste panel), one a line;
# the tray icon, also override-redirect, sits inside the tray host.
panel_windows() {
  local id
  for id in $(xdotool search --onlyvisible --classname '^kestrova$' 2>/dev/null); do
    xwininfo -id "$id" | grep -q 'Override Redirect State: yes' || continue
    xwininfo -children -id "$id" | grep -q 'Parent window id: .*(the root window)' && echo "$id"
  done
  return 0
}
panel_open() { [ -n "$(panel_windows)" ]; }
panel_closed() { [ -z "$(panel_windows)" ]; }

# Prints "X Y W H" of the open panel.
panel_geometry() {
  local id; id=$(panel_windows | head -n1)
  [ -n "$id" ] || return 1
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                            /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Opens the paste menu the way a user does, with the pointer at X Y; waits until it is shown.
pointer_at() { [ "$(xdotool getmouselocation | cut -d' ' -f1-2)" == "x:$1 y:$2" ]; }
open_menu_at() {
  # --sync would wait for a motion that never comes when the pointer is already there.
  xdotool mousemove "$1" "$2"
  wait_for 2 pointer_at "$1" "$2" || fail "the pointer did not move to $1,$2"
  xdotool key super+shift+v
  wait_for 5 panel_open || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "paste menu did not open"; }
}

# Names of the keys X reports down right now, space separated (empty when none is).
keys_down() {
  py - <<'PY'
import ctypes
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
x.XKeycodeToKeysym.restype = ctypes.c_ulong
x.XKeysymToString.argtypes = [ctypes.c_ulong]
x.XKeysymToString.restype = ctypes.c_char_p
d = x.XOpenDisplay(None)
keys = (ctypes.c_ubyte * 32)()
x.XQueryKeymap(ctypes.c_void_p(d), keys)
names = []
for code in range(8, 256):
    if keys[code // 8] & (1 << (code % 8)):
        name = x.XKeysymToString(x.XKeycodeToKeysym(d, code, 0))
        names.append(name.decode() if name else str(code))
print(" ".join(names))
PY
}
no_keys_down() { [ -z "$(keys_down)" ]; }

# Starts Kestrova and waits until its start-up has run (shortcuts grabbed): the tray icon is
# shown after the last step.
start_kestrova_with_shortcuts() {
  start_kestrova "$@"
  wait_for 10 tray_has_icon kestrova || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "Kestrova did not start"; }
}

# visible_window_geometry CLASS WIDTH: "X Y W H" of the first visible window of that WM_CLASS and width.
visible_window_geometry() {
  local w
  for w in $(xdotool search --onlyvisible --class "$1" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" = "$2" ]; then echo "$X $Y $WIDTH $HEIGHT"; return 0; fi
  done
  return 1
}

# open_tray_menu: left-click the tray icon; the menu window's "X Y W H" in TRAY_MENU. A click
# that comes while the icon is still being embedded is lost, so it clicks again, a few times.
open_tray_menu() {
  local icon attempt; icon=$(tray_icon_window kestrova)
  [ -n "$icon" ] || fail "no tray icon to click"
  wait_for 10 window_viewable "$icon" || fail "the tray host did not show the icon"
  # A slow opening (a sanitizer build under load) takes more than a second; a click while the
  # menu is on its way closes it again, so each click waits long enough for the window.
  for attempt in 1 2 3; do
    xdotool mousemove --window "$icon" 4 4 click 1
    if wait_for 5 visible_window_geometry kestrova 252; then
      TRAY_MENU=$(visible_window_geometry kestrova 252)
      return 0
    fi
  done
  fail "the tray icon opened no menu window"
}

# window_geometry ID: sets X Y WIDTH HEIGHT of a window's inside, in root coordinates
# (xdotool's own geometry is off by the frame under openbox).
window_geometry() {
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "X=" $NF} /Absolute upper-left Y/ {print "Y=" $NF}
                                   /^ *Width:/ {print "WIDTH=" $NF} /^ *Height:/ {print "HEIGHT=" $NF}')"
}

# Another program takes a key combination: grab_elsewhere KEYSYM MODMASK (X modifier bits, e.g.
# 65 for Shift+Super) grabs it on the root window, with the lock-key variants, until killed or
# the display goes. PID in GRAB_PID; returns once the grab is in place.
grab_elsewhere() {
  local ready="$KESTROVA_E2E_WORK/grab.ready"
  rm -f "$ready"
  py - "$1" "$2" "$ready" >"$KESTROVA_E2E_WORK/grab.log" 2>&1 <<'PY' &
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
code = x.XKeysymToKeycode(d, x.XStringToKeysym(sys.argv[1].encode()))
for lock in (0, 2, 16, 18):
    x.XGrabKey(d, code, int(sys.argv[2]) | lock, x.XDefaultRootWindow(d), 1, 1, 1)
x.XSync(d, 0)
open(sys.argv[3], "w").close()
event = ctypes.create_string_buffer(192)
while True:  # Xlib exits when the display goes away
    x.XNextEvent(ctypes.c_void_p(d), event)
PY
  GRAB_PID=$!
  wait_for 5 test -e "$ready" || fail "could not grab $1 for another program"
}

# chord_grabbed KEYSYM MODMASK: some client holds a key grab on the root window for that
# combination (our own grab of it fails with BadAccess; a successful one is let go at once).
chord_grabbed() {
  py - "$1" "$2" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
failed = []
handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: failed.append(1) or 0)
x.XSetErrorHandler(handler)
d = x.XOpenDisplay(None)
code = x.XKeysymToKeycode(d, x.XStringToKeysym(sys.argv[1].encode()))
root = x.XDefaultRootWindow(d)
x.XGrabKey(d, code, int(sys.argv[2]), root, 1, 1, 1)
x.XSync(d, 0)
if not failed:
    x.XUngrabKey(d, code, int(sys.argv[2]), root)
    x.XSync(d, 0)
sys.exit(0 if failed else 1)
PY
}
chord_free() { ! chord_grabbed "$@"; }

# keyboard_grabbed: some client holds the whole keyboard (an open popup menu does).
keyboard_grabbed() {
  py - <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
x.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
status = x.XGrabKeyboard(d, x.XDefaultRootWindow(d), 0, 1, 1, 0)
if status == 0:  # GrabSuccess: nobody held it
    x.XUngrabKeyboard(d, 0)
    x.XSync(d, 0)
sys.exit(0 if status == 1 else 1)  # AlreadyGrabbed
PY
}

# --- the snippet editor ------------------------------------------------------------------------

# fixed_size ID: prints "W by H" when the window tells the window manager it can't be resized
# (its minimum and maximum sizes are the same); fails otherwise.
fixed_size() {
  local hints min max
  hints=$(xprop -id "$1" WM_NORMAL_HINTS)
  min=$(sed -n 's/.*program specified minimum size: //p' <<<"$hints")
  max=$(sed -n 's/.*program specified maximum size: //p' <<<"$hints")
  [ -n "$min" ] && [ "$min" = "$max" ] && echo "$min"
}

# window_viewable ID: the X window ID is mapped and viewable.
window_viewable() { xwininfo -id "$1" | grep -q 'IsViewable'; }

# start_prog_editor WORDS: the editor test program over a library written as WORDS (see
# prog_editor), shown and listing its rows. Its output in $out, its window in $window, the
# program in $editor; stop_prog_editor ends it.
start_prog_editor() {
  editor="$KESTROVA_BUILD/tests/prog_editor"
  out="$KESTROVA_E2E_WORK/editor.out"
  "$editor" --seed "$1" >"$out" 2>"$KESTROVA_E2E_WORK/editor.err" &
  editor_pid=$!
  trap 'kill "$editor_pid" 2>/dev/null || true' EXIT
  wait_for 10 grep -q "rows done" "$out" || { cat "$KESTROVA_E2E_WORK/editor.err" >&2; fail "the editor did not list its rows"; }
  window=$(awk '$1 == "window" { print $2; exit }' "$out")
  wait_for 10 window_viewable "$window" || fail "the editor window was not mapped"
}
stop_prog_editor() {
  kill "$editor_pid"
  wait "$editor_pid" 2>/dev/null || true
}

# mouse_drag WINDOW X1 Y1 X2 Y2: presses the left button at (X1, Y1) of the window, moves to
# (X2, Y2) in steps as a hand does (a toolkit starts a drag only after some motion, and a drop
# target learns of the drag from the motion over it), and releases the button there.
mouse_drag() {
  local window=$1 x1=$2 y1=$3 x2=$4 y2=$5 steps=10 i
  xdotool mousemove --window "$window" "$x1" "$y1" mousedown 1
  for ((i = 1; i <= steps; i++)); do
    xdotool mousemove --window "$window" $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps))
  done
  xdotool mousemove --window "$window" "$x2" "$y2" mouseup 1
}

# start_with_two_clips: the front application, Kestrova with its shortcuts, and two copies in
# its history, "newest entry" the newest and "older entry" under it; DEVICE is this profile's id.
start_with_two_clips() {
  local text
  skip_first_run
  start_front_app
  start_kestrova_with_shortcuts
  for text in "older entry" "newest entry"; do
    copy_text "$text"
    wait_for 5 history_has "$text" || { history_rows >&2; fail "not recorded: $text"; }
  done
  DEVICE=$(sed -n 's/^device=//p' "$XDG_CONFIG_HOME/Kestrova/Kestrova.conf")
}

# older_came_back_on_top: the older entry, pasted from the history, left it and came back as the
# newest when the recorder saw the clipboard change.
older_came_back_on_top() {
  local expected
  expected=$(printf '%s\n' "1|$DEVICE|older entry" "2|$DEVICE|newest entry")
  wait_for 5 bash -c "source '${BASH_SOURCE[0]}'; [ \"\$(history_rows)\" = '$expected' ]" \
    || fail "history after the paste is: $(history_rows)"
}

# add_snippet_titled TITLE: the Add Snippet window opens in front after a copy; TITLE is typed
# as its title and "Add Snippet" (Shift+Tab from the title field) adds it and closes the window.
add_snippet_titled() {
  add_window() { xdotool search --onlyvisible --name '^Add Snippet$' 2>/dev/null | head -n1; }
  add_is_active() { [ "$(xdotool getactivewindow)" = "$(add_window)" ]; }
  add_closed() { [ -z "$(add_window)" ]; }
  wait_for 5 add_window || fail "no Add Snippet window after the copy"
  wait_for 5 add_is_active || fail "the Add Snippet window is not active"
  xdotool type --delay 5 "$1"
  xdotool key shift+Tab space
  wait_for 5 add_closed || fail "Add Snippet did not close"
}
