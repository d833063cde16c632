# "Keep Clipboard History" in the settings stops the recorder at once: a text copied while it is
# off is never recorded, not even when it is turned on again; texts copied afterwards are.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

copy() { # TEXT: another application owns the clipboard with TEXT
  [ -n "${XCLIP_PID:-}" ] && kill "$XCLIP_PID" 2>/dev/null || true
  printf %s "$1" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
  XCLIP_PID=$!
}
recorded() { "$KESTROVA_BIN" history --json | py -c 'import json,sys; sys.exit(0 if sys.argv[1] in [c["content"] for c in json.load(sys.stdin)] else 1)' "$1"; }
history_switch() { # clicks the "Keep Clipboard History" switch of the settings window
  "$KESTROVA_BIN" settings
  local settings; settings=$(xdotool search --sync --onlyvisible --name '^Kestrova Settings$' | head -n1)
  window_geometry "$settings"
  xdotool mousemove $((X + WIDTH - 50)) $((Y + 120)) click 1
}
clip_history() { sed -n 's/^clipHistory=//p' "$XDG_CONFIG_HOME/Kestrova/Kestrova.conf"; }
is_off() { [ "$(clip_history)" = false ]; }
is_on() { [ "$(clip_history)" = true ]; }

start_kestrova
# Up once its tray icon shows: a copy made while it still starts is not history yet.
wait_for 10 tray_has_icon kestrova || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "Kestrova did not start"; }

copy "before"
wait_for 5 recorded "before" || fail "a copy with history on was not recorded"

history_switch
wait_for 5 is_off || { fail "the switch did not turn history off"; }
copy "while off"
history_switch
wait_for 5 is_on || fail "the switch did not turn history on"
copy "after"
wait_for 5 recorded "after" || fail "a copy after turning history on again was not recorded"
! recorded "while off" || fail "a copy made while history was off was recorded"

kill "$XCLIP_PID" 2>/dev/null || true
"$KESTROVA_BIN" quit
echo "clip history switch ok"
