# Store files of every kind, as a person meets them: a pipe in place of the library neither
# hangs a command nor the running instance (the history goes on working), and on a full disk a
# fresh command still lists the library, says why it can't save, and saves again once there is
# room.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
work=$KESTROVA_E2E_WORK
data=$KESTROVA_DATA_DIR

skip_first_run
printf 'kept' | "$KESTROVA_BIN" snippet add --title Kept
mv "$data/snippets.sqlite" "$work/snippets.sqlite"
mkfifo "$data/snippets.sqlite"

set +e; timeout 20 "$KESTROVA_BIN" snippets 2>"$work/err"; code=$?; set -e
[ "$code" -eq 1 ] && grep -q 'is not a regular file' "$work/err" || fail "snippets over a pipe exited $code: $(cat "$work/err")"
start_kestrova
wait_for 20 dbus_name_owned io.kestrova.Kestrova || { cat "$work/kestrova.log" >&2; fail "Kestrova hung on a pipe"; }
set +e; timeout 20 "$KESTROVA_BIN" snippets 2>"$work/err"; code=$?; set -e
[ "$code" -eq 1 ] && grep -q 'is not a regular file' "$work/err" || fail "the instance's snippets exited $code: $(cat "$work/err")"
timeout 20 "$KESTROVA_BIN" history >/dev/null || fail "the history does not answer beside a pipe"
"$KESTROVA_BIN" quit || fail "quit"
rm "$data/snippets.sqlite"
mv "$work/snippets.sqlite" "$data/snippets.sqlite"

# A disk of its own, in a mount namespace of this test alone.
if ! unshare -rm true 2>/dev/null; then
  echo "store files ok (no mount namespace here: the full disk is left to the unit test)"
  exit 0
fi
disk="$work/disk"
mkdir -p "$disk"
KESTROVA_DATA_DIR="$disk" unshare -rm bash -euo pipefail -c '
  source "$1"
  mount -t tmpfs -o size=4m tmpfs "$KESTROVA_DATA_DIR"
  cp "$2"/snippets.sqlite "$2"/clips.sqlite "$KESTROVA_DATA_DIR/"
  dd if=/dev/zero of="$KESTROVA_DATA_DIR/filler" bs=64k 2>/dev/null || true
  [ "$("$KESTROVA_BIN" snippets 2>"$3/err")" = Kept ] || fail "a full disk lists: $(cat "$3/err")"
  grep -q "cannot be written (the disk is full)" "$3/err" || fail "no notice of the full disk: $(cat "$3/err")"
  set +e; printf x | "$KESTROVA_BIN" snippet add --title New 2>"$3/err"; code=$?; set -e
  [ "$code" -eq 1 ] && grep -q "the disk is full" "$3/err" || fail "a save on a full disk exited $code: $(cat "$3/err")"
  rm "$KESTROVA_DATA_DIR/filler"
  printf x | "$KESTROVA_BIN" snippet add --title New || fail "no save once there is room"
  [ "$("$KESTROVA_BIN" snippets)" = "$(printf "New\nKept")" ] || fail "after the room came back: $("$KESTROVA_BIN" snippets)"
' full-disk "$(dirname "$0")/lib.sh" "$data" "$work"
echo "store files ok"
