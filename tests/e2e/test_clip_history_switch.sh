# "Keep Clipboard History" in the settings stops the recorder at once: a text copied while it is
# off is never recorded, not even when it is turned on again; texts copied afterwards are. The
# paste menu follows it: without the history rows it is as tall as its two rows, not four.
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
menu_height() { # opens the paste menu, prints its height (frame included), closes it
  xdotool mousemove 300 200
  "$KESTROVA_BIN" menu
  wait_for 5 panel_open || fail "kestrova menu opened no panel"
  local height; read -r _ _ _ height <<<"$(panel_geometry)"
  xdotool key Escape
  wait_for 5 panel_closed || fail "Escape did not close the menu"
  echo "$height"
}

start_kestrova
# Up once its tray icon shows: a copy made while it still starts is not history yet.
wait_for 10 tray_has_icon kestrova || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "Kestrova did not start"; }

copy "before"
wait_for 5 recorded "before" || fail "a copy with history on was not recorded"
with_history=$(menu_height)

history_switch
wait_for 5 is_off || { fail "the switch did not turn history off"; }
copy "while off"
# History, Clear History and a divider above Snippets and "Quick Add...": the two rows left are
# about half the rows' height, inside the same one-pixel frame.
without_history=$(menu_height)
rows_on=$((with_history - 2)) rows_off=$((without_history - 2))
[ $((rows_on - 2 * rows_off)) -ge 0 ] && [ $((rows_on - 2 * rows_off)) -le 10 ] \
  || fail "the menu is $without_history pixels high without history, $with_history with it"
history_switch
wait_for 5 is_on || fail "the switch did not turn history on"
[ "$(menu_height)" = "$with_history" ] || fail "the menu did not grow back with history on"
copy "after"
wait_for 5 recorded "after" || fail "a copy after turning history on again was not recorded"
! recorded "while off" || fail "a copy made while history was off was recorded"

kill "$XCLIP_PID" 2>/dev/null || true
"$KESTROVA_BIN" quit
echo "clip history switch ok"
