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

# The offline scenarios. A and B edit the same snippet while A can't sync: first A is cut off
# from the target (the test's go_offline and come_back), then A is stopped before it sends its
# edit. Each time the later edit (B's) wins on both, the earlier one (A's) is kept among the
# revisions on both, stamped with the moment A saved it, not the moment A could send it.
# TARGET_FILES is where the target keeps its files on this machine.
a_db=$KESTROVA_DATA_DIR/snippets.sqlite
b_db=$work/b/data/snippets.sqlite
now_ms() { date +%s%3N; }

# content_of WHO TITLE: the content of the snippet titled TITLE in the profile's library.
content_of() {
  local listing
  if [ "$1" = a ]; then listing=$("$KESTROVA_BIN" snippets --json); else listing=$(b snippets --json); fi
  printf '%s' "$listing" | py -c 'import json, sys
print(next(s["content"] for s in json.load(sys.stdin) if s.get("title") == sys.argv[1]))' "$2"
}
has_content() { [ "$(content_of "$1" "$2")" = "$3" ]; }

# edit WHO TITLE CONTENT: the user changes the snippet's text, as an import of its record does.
edit() {
  local file=$work/edit-$1.json
  if [ "$1" = a ]; then "$KESTROVA_BIN" export "$file"; else b export "$file"; fi
  py - "$file" "$2" "$3" <<'EOF'
import json, sys
path, title, content = sys.argv[1:]
archive = json.load(open(path))
archive["snippets"] = [dict(s, content=content) for s in archive["snippets"] if s.get("title") == title]
archive["clips"] = []
json.dump(archive, open(path, "w"))
EOF
  if [ "$1" = a ]; then "$KESTROVA_BIN" import "$file" >/dev/null; else b import "$file" >/dev/null; fi
}

# revision_stamp DB CONTENT: the clock (milliseconds) of the kept revision holding CONTENT.
revision_stamp() {
  local hlc
  hlc=$(sqlite3 -readonly "$1" "SELECT hlc FROM revisions WHERE content = '$2' LIMIT 1")
  [ -n "$hlc" ] && echo $((10#${hlc%%-*}))
}
has_revision() { [ -n "$(revision_stamp "$1" "$2")" ]; }
a_failing() { "$KESTROVA_BIN" sync status | grep -q 'Last error'; }

# check_later_edit_wins LABEL T1 T_BACK: B's edit holds on both, A's is a revision on both,
# stamped when A saved it (at T1 or after), before A could send it (T_BACK).
check_later_edit_wins() {
  wait_for 30 has_revision "$b_db" "$1 on A" || fail "$1: B kept no revision of A's edit; B has: $(content_of b Shared)"
  wait_for 30 has_content a Shared "$1 on B" || fail "$1: A has $(content_of a Shared); $("$KESTROVA_BIN" sync status)"
  wait_for 30 has_revision "$a_db" "$1 on A" || fail "$1: A kept no revision of its own edit"
  has_content b Shared "$1 on B" || fail "$1: B has $(content_of b Shared)"
  local stamp
  stamp=$(revision_stamp "$b_db" "$1 on A")
  [ "$stamp" -ge "$2" ] && [ "$stamp" -lt "$3" ] || fail "$1: A's edit is stamped $stamp, not between its save $2 and its sending $3"
}

check_offline_edits() {
  local t1 back
  printf 'first text' | "$KESTROVA_BIN" snippet add --title Shared || fail "snippet add on A"
  wait_for 30 b_lists Shared || fail "B does not list Shared: $(b snippets)"

  go_offline
  wait_for 30 a_failing || fail "A does not notice it is cut off: $("$KESTROVA_BIN" sync status)"
  t1=$(now_ms)
  edit a Shared "cut off on A"
  wait_for 30 has_content a Shared "cut off on A" || fail "A's edit was not saved"
  edit b Shared "cut off on B"
  wait_for 30 b_synced || fail "B's status: $(b sync status)"
  back=$(now_ms)
  come_back
  check_later_edit_wins "cut off" "$t1" "$back"

  # Cut off again first: a cycle of A's (every half second here) would otherwise take the edit
  # out in the moment between its save and the stop, a long one on a loaded machine.
  go_offline
  t1=$(now_ms)
  edit a Shared "stopped on A"
  kill -KILL "$A_PID"
  wait "$A_PID" 2>/dev/null || true
  come_back
  ! grep -rqs 'stopped on A' "$TARGET_FILES" || fail "A sent its edit before it was stopped; the test proves nothing"
  edit b Shared "stopped on B"
  wait_for 30 b_synced || fail "B's status: $(b sync status)"
  back=$(now_ms)
  start_kestrova
  A_PID=$KESTROVA_PID
  wait_for 15 dbus_name_owned io.kestrova.Kestrova || { cat "$work/kestrova.log" >&2; fail "A did not start again"; }
  check_later_edit_wins stopped "$t1" "$back"
}

free_port() { py -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
listening() { py -c "import socket; socket.create_connection(('127.0.0.1', $1), 1)"; }

# Serves "$work/dav" over WebDAV on a free loopback port: sets port and rclone_pid (the caller's
# exit trap kills it). Further arguments go to rclone (a login, say).
start_webdav_server() {
  command -v rclone >/dev/null || fail "rclone is missing (scripts/setup installs it)"
  port=$(free_port)
  mkdir -p "$work/dav"
  rclone serve webdav "$work/dav" --addr "127.0.0.1:$port" "$@" >"$work/rclone.log" 2>&1 &
  rclone_pid=$!
  wait_for 15 listening "$port" || { cat "$work/rclone.log" >&2; fail "rclone did not start"; }
}
