# The snippet editor's list worked with the keys alone: Tab into the list, Down selects, Right
# opens a folder, Return moves to the detail editor, Delete deletes the selected row.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_prog_editor "A F B C G D"
xdotool windowactivate --sync "$window"
wait_for 5 grep -q '^focus search$' "$out" || fail "the search field has no focus: $(cat "$out")"

last() { grep "^$1 " "$out" | tail -n1; }
is_last() { [ "$(last "$1")" = "$1 $2" ]; }
press() { # press KEY WHAT VALUE: after the key, the last WHAT line says VALUE
  xdotool key "$1"
  wait_for 5 is_last "$2" "$3" || fail "after $1: '$(last "$2")', not '$2 $3'"
}
# The rows of the last rebuild, folders without their symbol: "A F B C G".
rows_shown() { awk '$1 == "row" { sub(/^.*_/, "", $2); printf " %s", $2 } /^rows done/ { print "" }' "$out" | tail -n1; }
rows_are() { [ "$(rows_shown)" = "$1" ]; }

press Tab focus list
press Down selected F               # A has the keyboard's place on entering; F is next
xdotool key Right                   # opens F and stores it open
wait_for 5 rows_are " A F B C G" || fail "Right did not open F: $(rows_shown)"
press Down selected B
press Return focus content
press shift+Tab focus title
press shift+Tab focus list
xdotool key Delete
wait_for 5 is_last selected none || fail "Delete did not delete B"
wait_for 5 rows_are " A F C G" || fail "rows after Delete: $(rows_shown)"

stop_prog_editor
stored=$("$editor" --print)
[ "$stored" == "A:0 F:1 C:3 G:4 D:5" ] || fail "stored after the keys: $stored"
echo "editor keys ok"
