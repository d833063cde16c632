#!/usr/bin/env bash
# Writes the order of the program's functions in its text (src/app/function-order.txt): first
# those that run from the start to idle (the start, the warm-up), then those that the first
# opening of the paste menu and its first search add. Linked in that order, the pages an idle
# Kestrova keeps mapped of its own code hold little else. Runs Kestrova under callgrind on a
# private desktop; run it again when the start or the menu changed much (a name no longer in the
# program is skipped at the link, a new function goes after the listed ones).
#   bench/function_order.sh [BUILD_DIR] > src/app/function-order.txt
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-order.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat >"$work/inner.sh" <<INNER
set -euo pipefail
source "$here/../tests/e2e/lib.sh"
skip_first_run
KESTROVA_BIN="$build/src/app/kestrova"
valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/run" "\$KESTROVA_BIN" >"$work/log" 2>&1 &
valgrind=\$!
wait_for 120 tray_has_icon kestrova || { cat "$work/log" >&2; fail "Kestrova did not start under callgrind"; }
sleep 10   # past the warm-up, which runs slowly here
callgrind_control --dump=idle \$valgrind >/dev/null
xdotool mousemove --sync 300 200
"\$KESTROVA_BIN" menu
wait_for 60 panel_open || fail "no menu"
xdotool type --delay 200 'review'
sleep 5
xdotool key Escape
wait_for 60 panel_closed || fail "the menu did not close"
callgrind_control --dump=opened \$valgrind >/dev/null
"\$KESTROVA_BIN" quit
wait \$valgrind || true
INNER
"$here/../tests/isolated" "$here/../tests/e2e/desktop" "$work/inner.sh" >&2
# The functions of the program itself (ob=) that ran (fn=) in each dump. Names are compressed:
# "(id) name" where an id is first used, as an object or a function or as a callee's (cob=, cfn=),
# and "(id)" after it.
executed() {
  awk -v program="$build/src/app/kestrova" '
    /^c?ob=/ { id = $1; sub(/^c?ob=/, "", id); if (NF > 1) object[id] = $2 }
    /^ob=/ { ours = (object[id] == program); next }
    /^c?fn=/ { id = $1; sub(/^c?fn=/, "", id); if (NF > 1) name[id] = $2 }
    /^fn=/ && ours && name[id] !~ /^(\(|0x)/ { print name[id] }
  ' "$1" | sort -u
}
idle=$(ls "$work"/run.* | head -n1)
opened=$(ls "$work"/run.* | sed -n 2p)
executed "$idle" >"$work/idle"
executed "$opened" >"$work/opened"
cat "$work/idle"
comm -13 "$work/idle" "$work/opened"
