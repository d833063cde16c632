# Two profiles edit the same snippet while one of them can't sync: first its sync folder is
# gone (an unmounted share), then the program is stopped before it sends its edit. Each time
# the later edit (B's) wins on both, the earlier one (A's) is kept among the revisions, and it
# travels stamped with the moment A saved it, not the moment A could send it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sync_lib.sh"
trap stop_both EXIT
export KESTROVA_SYNC_POLL_MS=500 # the test can't wait out a real poll interval
start_b_bus
mkdir -p "$work/target"
ln -s "$work/target" "$work/mount" # A reaches the folder through a mount point that can vanish
"$KESTROVA_BIN" sync folder "$work/mount" >/dev/null || fail "sync folder on A"
b sync folder "$work/target" >/dev/null || fail "sync folder on B"
start_both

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

printf 'first text' | "$KESTROVA_BIN" snippet add --title Shared || fail "snippet add on A"
wait_for 30 b_lists Shared || fail "B does not list Shared: $(b snippets)"

# The mount point is gone: A edits, then B edits later, then the folder comes back.
rm "$work/mount"
a_failing() { "$KESTROVA_BIN" sync status | grep -q 'Last error'; }
wait_for 30 a_failing || fail "A does not notice its folder is gone: $("$KESTROVA_BIN" sync status)"
t1=$(now_ms)
edit a Shared "unmounted on A"
wait_for 30 has_content a Shared "unmounted on A" || fail "A's edit was not saved"
edit b Shared "unmounted on B"
wait_for 30 b_synced || fail "B's status: $(b sync status)"
back=$(now_ms)
ln -s "$work/target" "$work/mount"
check_later_edit_wins unmounted "$t1" "$back"

# A is stopped before it sends its edit; B edits later; A starts again.
t1=$(now_ms)
edit a Shared "stopped on A"
kill -KILL "$A_PID"
wait "$A_PID" 2>/dev/null || true
! grep -rqs 'stopped on A' "$work/target" || fail "A sent its edit before it was stopped; the test proves nothing"
edit b Shared "stopped on B"
wait_for 30 b_synced || fail "B's status: $(b sync status)"
back=$(now_ms)
start_kestrova
A_PID=$KESTROVA_PID
wait_for 15 dbus_name_owned io.kestrova.Kestrova || { cat "$work/kestrova.log" >&2; fail "A did not start again"; }
check_later_edit_wins stopped "$t1" "$back"
echo "offline edits through a folder ok"
