# The trash through the running instance: snippets and a folder deleted on the command line are
# listed by kestrova trash (text and JSON), come back where they were with trash restore, and
# an unknown id changes nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
work=$KESTROVA_E2E_WORK

skip_first_run
printf 'one' | "$KESTROVA_BIN" snippet add --title One
printf 'two' | "$KESTROVA_BIN" snippet add --title Two --folder Work
start_kestrova
wait_for 10 dbus_name_owned io.kestrova.Kestrova || { cat "$work/kestrova.log" >&2; fail "instance name not owned"; }

before=$("$KESTROVA_BIN" snippets)
id_of() { "$KESTROVA_BIN" snippets --json | py -c 'import json,sys; print(next(s["id"] for s in json.load(sys.stdin) if s["title"]==sys.argv[1]))' "$1"; }
one=$(id_of One); work_folder=$(id_of Work)
unknown=0f8fad5b-d9cb-469f-a165-70867728950e

set +e; "$KESTROVA_BIN" snippet delete "$one" "$unknown" 2>"$work/err"; code=$?; set -e
[ "$code" -eq 1 ] && grep -q "$unknown" "$work/err" || fail "deleting an unknown id exited $code: $(cat "$work/err")"
[ "$("$KESTROVA_BIN" snippets)" = "$before" ] || fail "a failed deletion changed the library"

"$KESTROVA_BIN" snippet delete "$work_folder" "$one" || fail "snippet delete through the instance"
[ "$("$KESTROVA_BIN" snippets)" = "Two" ] || fail "library after the deletion: $("$KESTROVA_BIN" snippets)"
"$KESTROVA_BIN" trash | grep -q "^$one  .*  One$" || fail "trash does not list One: $("$KESTROVA_BIN" trash)"
"$KESTROVA_BIN" trash | grep -q "^$work_folder  .*  Work/$" || fail "trash does not list Work: $("$KESTROVA_BIN" trash)"
"$KESTROVA_BIN" trash --json | py -c 'import json,sys; d=json.load(sys.stdin); assert sorted(e["title"] for e in d)==["One","Work"] and all(e["deletedAt"] for e in d), d'

set +e; "$KESTROVA_BIN" trash restore "$one" "$unknown" 2>"$work/err"; code=$?; set -e
[ "$code" -eq 1 ] || fail "restoring an unknown id exited $code"
"$KESTROVA_BIN" trash restore "$one" "$work_folder" || fail "trash restore through the instance"
[ "$("$KESTROVA_BIN" snippets)" = "$before" ] || fail "library after the restore: $("$KESTROVA_BIN" snippets)"
[ -z "$("$KESTROVA_BIN" trash)" ] || fail "the trash still lists: $("$KESTROVA_BIN" trash)"

"$KESTROVA_BIN" quit || fail "quit"
echo "trash ok"
