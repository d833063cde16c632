# The paste menu in a hand that mixes the pointer and the keys: first the moves that used to
# crash it (History then Clear History; History, Snippets, History; Down while resting on
# "Quick Add..."; a root row after typing into the search), then a seeded random walk over every
# row and into and out of both lists, with keys, typing and openings. Kestrova must live through
# it, and still paste afterwards.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/walk_lib.sh"
trap end_copies EXIT

start_for_walk

reopen() { open_menu_at 300 200; }
# The menu opens at 305,200; rows about 35 pixels high: History, Clear History, Snippets,
# "Quick Add..."; the lists open on the right of the rows, from x 555.
history_row=215 clear_row=250 snippets_row=288 quick_add_row=323
alive_after() { kestrova_alive || { tail -n 40 "$KESTROVA_E2E_WORK/kestrova.log" >&2; fail "Kestrova died: $1"; }; }

# shows LIST: the panel shows LIST beside the rows (none, history or snippets), told by its size:
# 252 wide without a list (the rows and their frame); the library's list is 400 high, the two entries of the history much less.
shows() {
  local w h; read -r _ _ w h <<<"$(panel_geometry)"
  case $1 in
    none) [ "$w" = 252 ] ;;
    history) [ "$w" = 552 ] && [ "$h" -lt 400 ] ;;
    snippets) [ "$w" = 552 ] && [ "$h" -ge 400 ] ;;
  esac
}
# hover Y LIST: the pointer onto the root row at Y, and the menu took it in.
hover() {
  xdotool mousemove 320 "$1"
  wait_for 5 shows "$2" || { alive_after "pointer at y $1"; fail "panel $(panel_geometry) with the pointer at y $1"; }
}
reopen
hover $history_row history; hover $clear_row none; hover $history_row history
hover $snippets_row snippets; hover $history_row history; hover $snippets_row snippets
hover $quick_add_row none
xdotool key Down
wait_for 5 shows history || { alive_after "Down on Quick Add..."; fail "Down from Quick Add... opened no history"; }
# Typing opens the library with the search; the pointer goes into it, then back to the rows.
xdotool key e
wait_for 5 shows snippets || { alive_after "typing"; fail "typing opened no library"; }
xdotool mousemove 650 300
hover $clear_row none; hover $history_row history
alive_after "a root row after typing into the search"

walk 400 305 200 550 420 reopen

# Still pastes: Escape, then Down (History), Right (into the list, the newest entry selected), Return.
xdotool key Escape
wait_for 5 panel_closed || walk_failed "Escape did not close the menu after the walk"
kestrova_alive || walk_failed "Kestrova died at the end of the walk"
clear_front
reopen
xdotool key Down Right Return
wait_front_text 5 "newest entry"
wait_for 5 panel_closed || fail "the menu stayed open after the paste"
echo "menu pointer walk ok"
