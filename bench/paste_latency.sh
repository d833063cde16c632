#!/usr/bin/env bash
# Paste-menu latency on a private desktop: shortcut key press → panel mapped, and Return on a
# snippet → text in the front application, with a library of 10,000 snippets (200 folders) and a
# history of 1,000 clips. The measuring program (bench_PasteLatency) posts the keys itself
# through XTest; the front application (tests/e2e/front_app.py) stamps when the text arrives.
#   bench/paste_latency.sh [BUILD_DIR] [extra benchmark arguments...]
# KESTROVA_BENCH_BINARY: another build's kestrova to measure (the benchmark program stays this build's).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
binary=${KESTROVA_BENCH_BINARY:-$build/src/app/kestrova}
shift || true
inner="${TMPDIR:-/tmp}/kestrova-paste-latency.$$.sh"
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<INNER
set -euo pipefail
source "$here/../tests/e2e/lib.sh"
/usr/bin/python3 "$here/library.py" 10000 200 1000 >"\$KESTROVA_E2E_WORK/library.json"
skip_first_run
"$binary" import "\$KESTROVA_E2E_WORK/library.json"
KESTROVA_BIN="$binary"
export KESTROVA_FRONT_STAMPS="\$KESTROVA_E2E_WORK/front.stamps"
start_front_app
start_kestrova_with_shortcuts
xdotool mousemove --sync 300 200
sleep 3 # a user's first opening comes a few seconds after the start
"$build/bench/bench_PasteLatency" $*
INNER
"$here/../tests/isolated" "$here/../tests/e2e/desktop" "$inner"
