# The command line reaches the running instance over the session bus: window commands need
# it, "quit" ends it and waits until it has gone, and usage errors never reach it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

expect_exit() { # CODE COMMAND...: runs COMMAND, checks its exit code, keeps its stderr in $err
  local code=$1; shift
  set +e; "$@" >"$KESTROVA_E2E_WORK/out" 2>"$KESTROVA_E2E_WORK/err"; local got=$?; set -e
  err=$(cat "$KESTROVA_E2E_WORK/err")
  [ "$got" -eq "$code" ] || fail "$* exited $got, not $code (stderr: $err)"
}

for command in menu add editor settings quit; do
  expect_exit 3 "$KESTROVA_BIN" "$command"
  [[ "$err" == *"not running"* ]] || fail "$command without Kestrova said: $err"
done
expect_exit 2 "$KESTROVA_BIN" frobnicate
[[ "$err" == *"unknown command frobnicate"* ]] || fail "unknown command said: $err"

start_kestrova
wait_for 10 dbus_name_owned io.kestrova.Kestrova || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "instance name not owned"; }

expect_exit 0 "$KESTROVA_BIN"
[[ "$(cat "$KESTROVA_E2E_WORK/out")" == "Kestrova is already running." ]] || fail "second start said: $(cat "$KESTROVA_E2E_WORK/out")"
expect_exit 2 "$KESTROVA_BIN" menu extra
kill -0 "$KESTROVA_PID" || fail "a usage error ended Kestrova"

# "kestrova menu" opens the paste menu next to the pointer, as the shortcut does.
xdotool mousemove 400 300
expect_exit 0 "$KESTROVA_BIN" menu
wait_for 5 visible_window_geometry kestrova 252 || fail "kestrova menu opened no panel"
read -r x y _ _ <<<"$(visible_window_geometry kestrova 252)"
[ "$x" -eq 405 ] && [ "$y" -eq 300 ] || fail "panel at $x,$y, not next to the pointer at 400,300"
xdotool key Escape
panel_closed() { ! visible_window_geometry kestrova 252 >/dev/null; }
wait_for 5 panel_closed || fail "Escape did not close the panel"

# "kestrova settings" opens the one settings window.
expect_exit 0 "$KESTROVA_BIN" settings
settings=$(xdotool search --sync --onlyvisible --name '^Kestrova Settings$' | head -n1)
expect_exit 0 "$KESTROVA_BIN" settings
[ "$(xdotool search --onlyvisible --name '^Kestrova Settings$' | wc -l)" -eq 1 ] || fail "a second settings window"
[ "$(xprop -id "$settings" WM_WINDOW_ROLE)" = 'WM_WINDOW_ROLE(STRING) = "settings"' ] || fail "settings window role"
fixed_size "$settings" >/dev/null || fail "the settings window can be resized: $(xprop -id "$settings" WM_NORMAL_HINTS)"
# Docks match the window to the launcher: its class is the entry's StartupWMClass.
entry="$(dirname "$0")/../../data/io.kestrova.Kestrova.desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] || fail "the desktop entry has no StartupWMClass"
xprop -id "$settings" WM_CLASS | grep -q "\"$wm_class\"\$" || fail "window class $(xprop -id "$settings" WM_CLASS), entry says $wm_class"

expect_exit 0 "$KESTROVA_BIN" quit
# quit returns once the instance has gone, so this holds without waiting.
! dbus_name_owned io.kestrova.Kestrova || fail "name still owned after quit"
wait_for 5 bash -c "! kill -0 $KESTROVA_PID 2>/dev/null" || fail "quit did not end Kestrova"
wait "$KESTROVA_PID" || fail "Kestrova exited non-zero after quit"
echo "command line ok"
