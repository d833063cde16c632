# Payloads of any size the store itself takes go through the running instance as well: an
# export and a listing larger than one bus message, and imports on standard input right at the
# input limit and one byte over it. The instance stays up and answers after each.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
work=$KESTROVA_E2E_WORK
limit=$((64 * 1024 * 1024))

# Two halves of a library of 70 snippets of 1 MiB; "near" sets the first half again, padded to
# exactly the limit; "over" is one byte more.
py - "$work" "$limit" <<'PY'
import json, sys, uuid
work, limit = sys.argv[1], int(sys.argv[2])
def half(n):
    return [{"id": str(uuid.UUID(int=n * 100 + k + 1)), "title": f"big {n}-{k}", "content": chr(ord("a") + k % 26) * (1 << 20),
             "isFolder": False, "expanded": False, "order": n * 35 + k, "timestamp": None, "inFolder": None}
            for k in range(35)]
def archive(records):
    return json.dumps({"format": "kestrova", "version": 1, "snippets": records, "clips": []}).encode()
for n in (0, 1):
    open(f"{work}/half{n}.json", "wb").write(archive(half(n)))
near = archive(half(0))
open(f"{work}/near.json", "wb").write(near + b" " * (limit - len(near)))
open(f"{work}/over.json", "wb").write(near + b" " * (limit + 1 - len(near)))
PY
[ "$(stat -c %s "$work/near.json")" -eq "$limit" ] || fail "near.json is not at the limit"

skip_first_run
for n in 0 1; do "$KESTROVA_BIN" import "$work/half$n.json" || fail "local import of half $n"; done
"$KESTROVA_BIN" export "$work/local.json" || fail "local export"
"$KESTROVA_BIN" snippets --json >"$work/local-list.json" || fail "local listing"
[ "$(stat -c %s "$work/local.json")" -gt "$limit" ] || fail "the export is not larger than a bus message"

start_kestrova
wait_for 10 dbus_name_owned io.kestrova.Kestrova || { cat "$work/kestrova.log" >&2; fail "instance name not owned"; }
answers() { "$KESTROVA_BIN" snippets >/dev/null && kill -0 "$KESTROVA_PID"; }

"$KESTROVA_BIN" export - >"$work/through.json" || fail "export through the instance"
cmp -s "$work/local.json" "$work/through.json" || fail "export through the instance differs from the local one"
"$KESTROVA_BIN" snippets --json >"$work/through-list.json" || fail "listing through the instance"
cmp -s "$work/local-list.json" "$work/through-list.json" || fail "listing through the instance differs"
answers || fail "the instance does not answer after the big answers"

"$KESTROVA_BIN" import - <"$work/near.json" || fail "an import at the limit through the instance"
answers || fail "the instance does not answer after an import at the limit"
set +e; "$KESTROVA_BIN" import - <"$work/over.json" 2>"$work/err"; code=$?; set -e
[ "$code" -eq 4 ] || fail "an import over the limit exited $code"
grep -q 'larger than 64 MiB' "$work/err" || fail "an import over the limit said: $(cat "$work/err")"
answers || fail "the instance does not answer after an import over the limit"
"$KESTROVA_BIN" export - | cmp -s "$work/local.json" - || fail "the imports changed the library"

"$KESTROVA_BIN" quit || fail "quit"
echo "big payloads ok"
