# The first start shows the "Kestrova Setup" walkthrough; finishing it keeps it away on the
# next start.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
config="$XDG_CONFIG_HOME/Kestrova/Kestrova.conf"
export KESTROVA_E2E_FIRST_RUN=1

start_kestrova
wait_for 10 tray_has_icon kestrova || { cat "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "no tray icon"; }
setup=$(xdotool search --sync --onlyvisible --name '^Kestrova Setup$' | head -n1)
[ "$(xprop -id "$setup" WM_WINDOW_ROLE)" = 'WM_WINDOW_ROLE(STRING) = "first-run"' ] || fail "setup window role"
[ "$(fixed_size "$setup")" = "600 by 400" ] || fail "the setup window can be resized: $(xprop -id "$setup" WM_NORMAL_HINTS)"

# The forward button ("Next", then "Finish") sits at the bottom right of every page.
window_geometry "$setup"
setup_gone() { ! xdotool search --onlyvisible --name '^Kestrova Setup$' >/dev/null; }
for page in 1 2 3 4 5; do
  xdotool mousemove $((X + WIDTH - 70)) $((Y + HEIGHT - 42)) click 1
done
wait_for 5 setup_gone || { import -window root "$KESTROVA_E2E_WORK/setup.png"; fail "finishing the walkthrough did not close it"; }
grep -q '^firstLoad=false' "$config" || fail "firstLoad not stored false: $(cat "$config")"
quit_kestrova

start_kestrova
wait_for 10 tray_has_icon kestrova || fail "no tray icon on the second start"
# The window would open before the tray icon docks, so it is there now or not at all.
setup_gone || fail "the walkthrough came back after it was finished"
"$KESTROVA_BIN" quit
echo "first run ok"
