#!/usr/bin/env bash
# Copy bursts and idle cost of a running Kestrova on a private desktop (bench_ClipboardOnDesktop).
#   bench/clipboard_desktop.sh [BUILD_DIR] [KESTROVA_BINARY] [extra benchmark arguments...]
# KESTROVA_BINARY defaults to the build's own; give another build's to compare with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
binary=${2:-$build/src/app/kestrova}
shift 2 || shift $# || true
inner="${TMPDIR:-/tmp}/kestrova-clipboard-desktop.$$.sh"
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<INNER
set -euo pipefail
source "$here/../tests/e2e/lib.sh"
skip_first_run
printf 'historySize=9\n' >>"\$XDG_CONFIG_HOME/Kestrova/Kestrova.conf"   # 1000 entries: no copy trimmed away
KESTROVA_BIN="$binary"
start_kestrova
wait_for 20 tray_has_icon kestrova || { cat "\$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "Kestrova did not start"; }
sleep 2   # let the start settle before the quiet minute
export KESTROVA_PID
"$build/bench/bench_ClipboardOnDesktop" $*
"\$KESTROVA_BIN" quit
INNER
"$here/../tests/isolated" "$here/../tests/e2e/desktop" "$inner"
