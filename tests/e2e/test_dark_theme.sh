# A dark desktop theme (Plasma's Breeze Dark colours, read by Qt from kdeglobals): the tray
# window's Settings page draws the "Launch at login" switch, which is off, with a track that
# stands out from the dark background (a contrast of 3, as controls need). KESTROVA_E2E_SHOTS=DIR keeps a screenshot of the page.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
work=$KESTROVA_E2E_WORK

cat >"$XDG_CONFIG_HOME/kdeglobals" <<'INI'
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252
[Colors:View]
BackgroundNormal=27,30,32
ForegroundNormal=252,252,252
[Colors:Window]
BackgroundNormal=42,46,50
ForegroundNormal=252,252,252
INI
export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true

start_kestrova
wait_for 10 tray_has_icon kestrova || { cat "$work/kestrova.log" >&2; fail "no tray icon"; }
open_tray_menu
read -r x y _ _ <<<"$TRAY_MENU"
xdotool mousemove $((x + 30)) $((y + 193)) click 1 # Settings...
settings_page() { read -r _ _ w _ < <(panel_geometry) && [ "$w" -ge 440 ]; }
wait_for 5 settings_page || fail "no Settings page in the tray window"
read -r px py pw ph < <(panel_geometry)
shot="$work/settings.png"
# The page is drawn once it is mapped; take shots until the switches are there.
switch_drawn() {
  import -window root -crop "${pw}x${ph}+${px}+${py}" "$shot"
  py - "$shot" "$pw" <<'PY'
import subprocess, sys
shot, width = sys.argv[1], int(sys.argv[2])
def pixel(x, y):
    at = f"p{{{x},{y}}}"
    out = subprocess.run(["convert", shot, "-format", f"%[fx:int(255*{at}.r)],%[fx:int(255*{at}.g)],%[fx:int(255*{at}.b)]",
                          "info:"], capture_output=True, text=True, check=True).stdout
    return [int(v) / 255 for v in out.split(",")]
def luminance(c):
    return sum(w * (v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4) for w, v in zip((0.2126, 0.7152, 0.0722), c))
def contrast(a, b):
    la, lb = luminance(a) + 0.05, luminance(b) + 0.05
    return max(la, lb) / min(la, lb)
row = 262  # the middle of the "Launch at login" row
background = pixel(width // 2, row)
if luminance(background) > 0.2:
    sys.exit("the page is not dark: %s" % background)
best = max(contrast(pixel(x, row), background) for x in range(width - 58, width - 44))
sys.exit(0 if best >= 3 else "the off switch's track has a contrast of %.2f on the page" % best)
PY
}
wait_for 5 switch_drawn || { switch_drawn || true; fail "the off switch can't be seen in a dark theme (screenshot $shot)"; }
if [ -n "${KESTROVA_E2E_SHOTS:-}" ]; then
  mkdir -p "$KESTROVA_E2E_SHOTS"
  cp "$shot" "$KESTROVA_E2E_SHOTS/tray-settings-dark.png"
fi

"$KESTROVA_BIN" quit
echo "dark theme ok"
