# A seeded random walk of the pointer and the keys over a menu window, as a hand wanders: jumps
# and sweeps across the rows and the lists beside them, arrow keys, typing, and openings. Clicks,
# Return and Space are left out (they would pick or run a command and end the walk). Source
# after lib.sh. Set KESTROVA_WALK_SEED to replay a walk; every step is logged to $WALK_LOG.

WALK_LOG="$KESTROVA_E2E_WORK/walk.log"
WALK_SEED=${KESTROVA_WALK_SEED:-15}

# walk_failed WHAT: the program died or misbehaved during the walk; shows the last steps.
walk_failed() {
  echo "walk seed $WALK_SEED, last steps:" >&2
  tail -n 25 "$WALK_LOG" >&2
  tail -n 40 "$KESTROVA_E2E_WORK/kestrova.log" >&2
  fail "$1"
}

# start_for_walk: the front application and Kestrova with two clips in the history and a library
# of snippets and two folders, so that both lists have rows to walk over; the library list is
# the taller (400 pixels, scrolling).
start_for_walk() {
  skip_first_run # before the data commands write the profile
  printf 'alpha text' | "$KESTROVA_BIN" snippet add --title Alpha >/dev/null
  printf 'best wishes' | "$KESTROVA_BIN" snippet add --title Wishes --folder Work >/dev/null
  printf 'kind regards' | "$KESTROVA_BIN" snippet add --title Signature --folder Work >/dev/null
  printf 'zebra crossing' | "$KESTROVA_BIN" snippet add --title Zebra --folder Animals >/dev/null
  local i
  for i in $(seq 1 12); do printf 'note %s' "$i" | "$KESTROVA_BIN" snippet add --title "Note $i" >/dev/null; done
  start_with_two_clips
}

kestrova_alive() { kill -0 "$KESTROVA_PID" 2>/dev/null; }

# walk STEPS LEFT TOP WIDTH HEIGHT REOPEN: STEPS random steps with the pointer inside the
# rectangle (a little beyond it too); REOPEN is a command that opens the menu again (after an
# Escape, or while it is open: an opening rebuilds the menu).
walk() {
  local steps=$1 left=$2 top=$3 width=$4 height=$5 reopen=$6 i r x y n k
  local keys=(Up Down Left Right Up Down a w z BackSpace)
  RANDOM=$WALK_SEED
  : >"$WALK_LOG"
  x=$((left + width / 2)) y=$((top + height / 2))
  for ((i = 1; i <= steps; i++)); do
    r=$((RANDOM % 100))
    if [ $r -lt 45 ]; then        # a jump somewhere over (or just beyond) the window
      x=$((left - 15 + RANDOM % (width + 30))) y=$((top - 15 + RANDOM % (height + 30)))
      echo "$i move $x $y" >>"$WALK_LOG"
      xdotool mousemove "$x" "$y"
    elif [ $r -lt 65 ]; then      # a sweep: down or up across several rows, a few pixels a time
      n=$((RANDOM % 2 ? 12 : -12))
      echo "$i sweep $x $y by $n" >>"$WALK_LOG"
      for k in 1 2 3 4 5 6; do
        y=$((y + n))
        xdotool mousemove "$x" "$y"
      done
    elif [ $r -lt 95 ]; then      # a key
      k=${keys[RANDOM % ${#keys[@]}]}
      echo "$i key $k" >>"$WALK_LOG"
      xdotool key "$k"
    elif [ $r -lt 98 ]; then      # the menu opened again while it is open
      echo "$i reopen" >>"$WALK_LOG"
      $reopen
    else                          # closed, then opened again
      echo "$i escape, reopen" >>"$WALK_LOG"
      xdotool key Escape
      $reopen
    fi
    kestrova_alive || walk_failed "Kestrova died at step $i"
  done
}
