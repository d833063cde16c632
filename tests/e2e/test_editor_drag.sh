# A row of the snippet editor dragged with the mouse onto the upper half of another row moves
# the record there, and the new order is stored.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_prog_editor "A F+ B C G D"
read -r cx cy cw ch < <(awk '$1 == "row" && $2 == "C" { print $3, $4, $5, $6; exit }' "$out")
read -r bx by bw bh < <(awk '$1 == "row" && $2 == "B" { print $3, $4, $5, $6; exit }' "$out")
[ -n "${ch:-}" ] && [ -n "${bh:-}" ] || fail "rows B and C not listed: $(cat "$out")"

# C's middle onto the upper quarter of B: B's upper drop zone.
mouse_drag "$window" $((cx + cw / 3)) $((cy + ch / 2)) $((bx + bw / 3)) $((by + bh / 4))
wait_for 10 bash -c "[ \$(grep -c 'rows done' '$out') -ge 2 ]" || fail "the drop did not rebuild the list"

stop_prog_editor
stored=$("$editor" --print)
[ "$stored" == "A:0 F:1 C:2 B:3 G:4 D:5" ] || fail "stored after the drag: $stored"
echo "editor drag ok"
