# The data commands work with and without a running Kestrova, and a change made on either side
# is seen by the other without a restart. Export, then import into an empty profile, gives the
# same library and history back.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
work=$KESTROVA_E2E_WORK

skip_first_run
# Not running: straight to the store.
printf 'Hello there' | "$KESTROVA_BIN" snippet add --title Greeting || fail "snippet add without Kestrova"
"$KESTROVA_BIN" snippets | grep -qx 'Greeting' || fail "snippets without Kestrova: $("$KESTROVA_BIN" snippets)"

start_kestrova
wait_for 10 dbus_name_owned io.kestrova.Kestrova || { cat "$work/kestrova.log" >&2; fail "instance name not owned"; }

# Running: through the instance, which sees the snippet added before it started.
"$KESTROVA_BIN" snippets | grep -qx 'Greeting' || fail "the running instance does not list Greeting"
printf 'Kind regards' | "$KESTROVA_BIN" snippet add --title Signature --folder Work || fail "snippet add through Kestrova"
expected=$'Greeting\n\U0001F4C1  Work\n    Signature'
[ "$("$KESTROVA_BIN" snippets)" = "$expected" ] || fail "library after adding through Kestrova: $("$KESTROVA_BIN" snippets)"
"$KESTROVA_BIN" snippets --json | py -c 'import json,sys; d=json.load(sys.stdin); assert [s["title"] for s in d]==["Greeting","Work","Signature"], d'

# A bad import changes nothing and says why.
"$KESTROVA_BIN" export "$work/before.json"
printf '{"format": "kestrova", "version": 1, "snippets": [{"id": "x"}]}' >"$work/bad.json"
set +e; "$KESTROVA_BIN" import "$work/bad.json" 2>"$work/err"; code=$?; set -e
[ "$code" -eq 4 ] || fail "bad import exited $code"
grep -q 'bad.json' "$work/err" || fail "bad import said: $(cat "$work/err")"
"$KESTROVA_BIN" export "$work/after.json"
cmp -s "$work/before.json" "$work/after.json" || fail "a bad import changed the store"

"$KESTROVA_BIN" quit || fail "quit"

# An empty profile takes the export and gives it back unchanged.
export KESTROVA_DATA_DIR="$work/empty-profile"
"$KESTROVA_BIN" import "$work/before.json" || fail "import into an empty profile"
"$KESTROVA_BIN" export "$work/again.json"
cmp "$work/before.json" "$work/again.json" || fail "export of the imported profile differs"
echo "data commands ok"
