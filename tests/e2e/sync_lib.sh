# Two Kestrova profiles side by side for the sync tests: profile A is the test's own, profile B
# gets its own home, settings, data folder and session bus. B does not record the clipboard
# (both share one X display), so a copy reaches B's history only through sync.
work=$KESTROVA_E2E_WORK
mkdir -p "$work/b/home" "$work/b/config/Kestrova" "$work/b/data"
printf '[General]\nclipHistory=false\nfirstLoad=false\n' >"$work/b/config/Kestrova/Kestrova.conf"
b_bus_pid=
start_b_bus() {
  local info
  info=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  B_BUS=$(printf '%s\n' "$info" | sed -n 1p)
  b_bus_pid=$(printf '%s\n' "$info" | sed -n 2p)
}
b() {
  HOME="$work/b/home" XDG_CONFIG_HOME="$work/b/config" KESTROVA_DATA_DIR="$work/b/data" \
    DBUS_SESSION_BUS_ADDRESS="$B_BUS" "$KESTROVA_BIN" "$@"
}
start_both() {
  start_kestrova
  A_PID=$KESTROVA_PID
  b >"$work/kestrova-b.log" 2>&1 &
  B_PID=$!
  wait_for 15 dbus_name_owned io.kestrova.Kestrova || { cat "$work/kestrova.log" >&2; fail "A did not start"; }
  wait_for 15 env DBUS_SESSION_BUS_ADDRESS="$B_BUS" bash -c "$(declare -f dbus_name_owned); dbus_name_owned io.kestrova.Kestrova" \
    || { cat "$work/kestrova-b.log" >&2; fail "B did not start"; }
}
stop_both() {
  "$KESTROVA_BIN" quit || true
  b quit || true
  [ -n "$b_bus_pid" ] && kill "$b_bus_pid" 2>/dev/null || true
}
b_lists() { b snippets | grep -qx "$1"; }
b_history_has() { b history | grep -q "$1"; }
b_synced() { b sync status | grep -q 'Last synced'; }
a_lists() { "$KESTROVA_BIN" snippets | grep -qx "$1"; }

# The whole round: a snippet added in A shows in B, a copy recorded in A shows in B's
# history, a snippet added in B shows in A, each within a few seconds.
check_round_trip() {
  printf 'Made on A' | "$KESTROVA_BIN" snippet add --title FromA || fail "snippet add on A"
  wait_for 15 b_lists FromA || { cat "$work/kestrova-b.log" >&2; b sync status >&2; fail "B does not list FromA: $(b snippets)"; }
  printf 'copied-on-a-%s' "$$" | xclip -selection clipboard
  wait_for 15 b_history_has "copied-on-a-$$" || { b sync status >&2; fail "B's history lacks the copy: $(b history)"; }
  printf 'Made on B' | b snippet add --title FromB || fail "snippet add on B"
  wait_for 15 a_lists FromB || { "$KESTROVA_BIN" sync status >&2; fail "A does not list FromB: $("$KESTROVA_BIN" snippets)"; }
  # The status reads "Syncing… n of m" while a cycle runs (one a second here): wait for its end.
  wait_for 15 b_synced || fail "B's status: $(b sync status)"
}
