#!/usr/bin/env bash
# Kestrova's memory on a private desktop: at idle with an empty library, then with a library of
# 10,000 snippets (200 folders) at idle, after 1,000 copies recorded and after a search in the
# paste menu. Prints Rss (every resident page counted whole, shared libraries included, as if
# each process had its own copy of them) and Pss from /proc/PID/smaps_rollup, and names the
# libraries mapped at idle. First it measures a bare Qt tray icon (bare_tray_icon) on the same
# desktop: the floor of any Qt Widgets tray program, to which each idle figure is compared; the
# idle figures are split by what the pages hold.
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
report() { echo "\$1: \$(awk '/^(Rss|Pss):/ { printf "%s %.1f MB  ", \$1, \$2 / 1024 }' /proc/\${2:-\$KESTROVA_PID}/smaps_rollup)"; }
rss() { awk '/^Rss:/ { print \$2 }' /proc/\$1/smaps_rollup; }
# breakdown PID: its resident pages by what they hold.
breakdown() {
  awk -v program="\$(readlink /proc/\$1/exe)" '
    /^[0-9a-f]+-[0-9a-f]+ / {
      path = \$6
      if (path == "" || path ~ /^\[(heap|stack|anon)/) kind = "heap, stacks, other anonymous"
      else if (path == program) kind = "the program"
      else if (path ~ /libQt6|\/qt6\/plugins\//) kind = "Qt libraries and plug-ins"
      else if (path ~ /\.so/) kind = "other libraries"
      else if (path ~ /\/fonts?\/|fontconfig/) kind = "font files, fontconfig caches"
      else if (path ~ /\.sqlite/) kind = "stores (shared indexes)"
      else kind = "other (locale, icon cache, kernel)"
      next
    }
    /^Rss:/ { kb[kind] += \$2 }
    END { for (k in kb) printf "    %6.1f MB  %s\n", kb[k] / 1024, k }' /proc/\$1/smaps | sort -rn
}
versus_floor() { awk -v a="\$(rss \$KESTROVA_PID)" -v b="\$floor" 'BEGIN { printf "  (%.2fx the bare tray icon)\n", a / b }'; }
skip_first_run
printf 'historySize=9\n' >>"\$XDG_CONFIG_HOME/Kestrova/Kestrova.conf"
KESTROVA_BIN="$binary"

"$build/bench/bare_tray_icon" >/dev/null 2>&1 &
bare=\$!
wait_for 10 tray_has_icon bare_tray_icon || fail "the bare tray icon did not dock"
sleep 3
floor=\$(rss \$bare)
report "a bare Qt tray icon, idle" \$bare
breakdown \$bare
kill \$bare
wait \$bare 2>/dev/null || true

start_kestrova_with_shortcuts
sleep 3   # past the start's own work and the warm-up
report "idle, empty library"
versus_floor
breakdown \$KESTROVA_PID
"\$KESTROVA_BIN" quit
wait \$KESTROVA_PID

/usr/bin/python3 "$here/library.py" 10000 200 0 >"\$KESTROVA_E2E_WORK/library.json"
"$binary" import "\$KESTROVA_E2E_WORK/library.json"
start_kestrova_with_shortcuts
sleep 3   # past the start's own work and the warm-up
report "idle, 10,000 snippets"
versus_floor
breakdown \$KESTROVA_PID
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
