# In a Wayland session (sway) a copy that says it is secret (a password manager's, with
# x-kde-passwordManagerHint "secret" beside its text) is read through the compositor's data
# control and not recorded; the same copy without the hint is.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"

start_kestrova_ready

# copy_with_helper [--secret] TEXT: the helper takes the clipboard; returns once Kestrova has
# read every type it wants of it.
copy_with_helper() {
  local out="$KESTROVA_E2E_WORK/copy.$RANDOM"
  "$KESTROVA_WAYLAND_COPY" "$@" >"$out" 2>&1 &
  wait_for 5 grep -q ready "$out" || fail "the copy helper did not take the clipboard: $(cat "$out")"
  wait_for 5 grep -q '^sent text/plain' "$out" || fail "Kestrova did not read the copy: $(cat "$out")"
  if [ "$1" = --secret ]; then
    wait_for 5 grep -q '^sent x-kde-passwordManagerHint' "$out" || fail "Kestrova did not read the hint: $(cat "$out")"
  fi
}

copy_with_helper "visible entry"
wait_for 5 history_has "visible entry" || { history_rows >&2; fail "a copy without the hint was not recorded"; }

copy_with_helper --secret "hunter2"
wayland_copy "after the secret"
wait_for 5 history_has "after the secret" || { history_rows >&2; fail "not recorded: after the secret"; }
! history_rows | grep -q hunter2 || fail "the secret copy was recorded: $(history_rows)"
echo "wayland secret copy ok"
