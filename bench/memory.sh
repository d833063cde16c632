#!/usr/bin/env bash
# Kestrova's memory on a private desktop with a library of 10,000 snippets (200 folders): at idle
# after the start, after 1,000 copies recorded, and after a search in the paste menu. Prints Rss
# (every resident page counted whole, shared libraries included, as if each process had its own
# copy of them) and Pss from /proc/PID/smaps_rollup, and names the libraries mapped at idle.
#   bench/memory.sh [BUILD_DIR] [KESTROVA_BINARY]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
binary=${2:-$build/src/app/kestrova}
inner="${TMPDIR:-/tmp}/kestrova-memory.$$.sh"
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<INNER
set -euo pipefail
source "$here/../tests/e2e/lib.sh"
report() { echo "\$1: \$(awk '/^(Rss|Pss):/ { printf "%s %.1f MB  ", \$1, \$2 / 1024 }' /proc/\$KESTROVA_PID/smaps_rollup)"; }
/usr/bin/python3 "$here/library.py" 10000 200 0 >"\$KESTROVA_E2E_WORK/library.json"
skip_first_run
printf 'historySize=9\n' >>"\$XDG_CONFIG_HOME/Kestrova/Kestrova.conf"
"$binary" import "\$KESTROVA_E2E_WORK/library.json"
KESTROVA_BIN="$binary"
start_kestrova_with_shortcuts
sleep 3   # past the start's own work
report "idle"
# What stays mapped at idle: every library here is paid for by each start.
echo "libraries at idle: \$(awk '\$6 ~ /\\.so/ { n = split(\$6, p, "/"); print p[n] }' /proc/\$KESTROVA_PID/maps | sort -u | tr '\\n' ' ')"
# 1,000 copies, each made once the one before was read.
mapfile -t copies < <(seq -f 'recorded copy %g' 1 1000)
"$build/tests/prog_clipboard_owner" text "\${copies[@]}" >/dev/null &
owner=\$!
recorded() { [ "\$(sqlite3 -readonly "\$KESTROVA_DATA_DIR/clips.sqlite" 'SELECT count(*) FROM Clip')" -ge 998 ]; }
wait_for 1200 recorded || fail "the copies were not recorded"
kill \$owner
sleep 1
report "after 1,000 recordings"
xdotool mousemove --sync 300 200
"\$KESTROVA_BIN" menu
wait_for 5 panel_open || fail "no menu"
xdotool type --delay 20 'review'
sleep 1
xdotool key Escape
wait_for 5 panel_closed || fail "the menu did not close"
sleep 1
report "after a search"
"\$KESTROVA_BIN" quit
INNER
"$here/../tests/isolated" "$here/../tests/e2e/desktop" "$inner"
