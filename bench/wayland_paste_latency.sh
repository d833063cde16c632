#!/usr/bin/env bash
# Paste-menu latency in a Wayland session (a headless sway, as the end-to-end tests run it): the
# shortcut's key press (sway's binding runs "kestrova menu") → panel on screen, and Return on the
# newest history entry → text in a Wayland-native front application, with a library of 10,000
# snippets (200 folders) and a history of 1,000 clips. The measuring program
# (bench_WaylandPasteLatency) types the keys itself through a virtual keyboard.
#   bench/wayland_paste_latency.sh [BUILD_DIR] [extra benchmark arguments...]
# KESTROVA_BENCH_BINARY: another build's kestrova to measure (the benchmark program stays this build's).
# KESTROVA_BENCH_POINTER=1: the seat has a pointer (a virtual one), as a user's has, so the panel is
# placed beside it; without one the compositor can't tell where it is and the panel opens centred.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
binary=${KESTROVA_BENCH_BINARY:-$build/src/app/kestrova}
shift || true
inner="${TMPDIR:-/tmp}/kestrova-wayland-latency.$$.sh"
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<INNER
set -euo pipefail
source "$here/../tests/e2e/wayland_lib.sh"
/usr/bin/python3 "$here/library.py" 10000 200 1000 >"\$KESTROVA_E2E_WORK/library.json"
skip_first_run
"$binary" import "\$KESTROVA_E2E_WORK/library.json"
export KESTROVA_FRONT_STAMPS="\$KESTROVA_E2E_WORK/front.stamps"
if [ "${KESTROVA_BENCH_POINTER:-}" = 1 ]; then
  "$build/tests/wayland_pointer" >"\$KESTROVA_E2E_WORK/pointer.out" 2>&1 &
  wait_for 10 grep -q ready "\$KESTROVA_E2E_WORK/pointer.out" || fail "no pointer"
  swaymsg -q seat - cursor set 300 200
fi
start_wayland_front
start_kestrova_ready
"$build/bench/bench_WaylandPasteLatency" $*
INNER
chmod 644 "$inner"
KESTROVA_BIN="$binary" KESTROVA_WAYLAND_FRONT="$build/tests/wayland_front_app" \
KESTROVA_WAYLAND_KEYS="$build/tests/wayland_keys" \
  "$here/../tests/isolated" "$here/../tests/e2e/wayland-desktop" "$inner"
