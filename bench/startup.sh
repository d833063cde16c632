#!/usr/bin/env bash
# Start-up time (exec → tray icon docked, instance name owned) and idle memory, on a private desktop.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/src/app/kestrova}
runs=${2:-10}
cat >"${TMPDIR:-/tmp}/kestrova-startup-bench.sh" <<INNER
# A returning user's start: the walkthrough is done, so no first-run window is built.
mkdir -p "\$XDG_CONFIG_HOME/Kestrova" && printf '[General]\\nfirstLoad=false\\n' >"\$XDG_CONFIG_HOME/Kestrova/Kestrova.conf"
/usr/bin/python3 "$here/startup.py" "$bin" "$runs"
INNER
"$here/../tests/isolated" "$here/../tests/e2e/desktop" "${TMPDIR:-/tmp}/kestrova-startup-bench.sh"
