# Every copy is recorded as it is made, in order, even when each replaces the one before at once;
# owners that never answer, answer only TARGETS or stall in an INCR transfer leave no entry and
# hold up nothing: the menu opens while one of them owns the clipboard, and the next copy is
# recorded.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
owner_pids=()
end_owners() { for pid in "${owner_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap end_owners EXIT
owner() { # MODE [ARGS...]: our own test owner takes the clipboard
  local out="$KESTROVA_E2E_WORK/owner-${#owner_pids[@]}.out"
  "$KESTROVA_BUILD/tests/prog_clipboard_owner" "$@" >"$out" &
  owner_pids+=($!)
  wait_for 5 grep -q owned "$out" || fail "the owner ($*) did not take the clipboard"
}

start_kestrova
wait_for 10 tray_has_icon kestrova || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "Kestrova did not start"; }
device=$(sed -n 's/^device=//p' "$XDG_CONFIG_HOME/Kestrova/Kestrova.conf")

# Each copy is made the moment the one before was read.
owner text "burst 1" "burst 2" "burst 3" "burst 4" "burst 5" "burst 6"
expected=$(for i in 6 5 4 3 2 1; do echo "$((7 - i))|$device|burst $i"; done)
wait_for 10 bash -c "source '$(dirname "$0")/lib.sh'; [ \"\$(history_rows)\" = '$expected' ]" \
  || fail "history after the burst is: $(history_rows)"

for mode in silent targets incr-stall; do
  owner "$mode"
  "$KESTROVA_BIN" menu
  wait_for 5 panel_open || fail "the menu did not open while a '$mode' owner held the clipboard"
  xdotool key Escape
  wait_for 5 panel_closed || fail "Escape did not close the menu"
done
owner text "after the stuck owners" # not xclip: its reading side would wait on a stuck owner for ever
wait_for 5 history_has "after the stuck owners" || { history_rows >&2; fail "the copy after the stuck owners was not recorded"; }
[ "$(history_rows | wc -l)" -eq 7 ] || fail "the stuck owners left entries: $(history_rows)"

"$KESTROVA_BIN" quit
echo "clipboard owners ok"
