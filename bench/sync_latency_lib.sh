# The measurement of bench/sync_latency.sh, run inside its private desktop (lib.sh and
# sync_lib.sh loaded, $work the scratch folder).
pids=()
finish() {
  stop_both
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap finish EXIT

free_port() { py -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# measure NAME SPREAD: saves a snippet on A, samples times, and prints how long B took to list
# it. Samples start at random moments up to SPREAD seconds apart, so that they fall anywhere
# in the other side's poll or scan interval.
measure() {
  local name=$1 spread=$2 i start took all=()
  # The first round trip sets the target up (device folders, the first export): not counted.
  printf 'warm' | "$KESTROVA_BIN" snippet add --title "warm-$name" >/dev/null
  wait_for 180 b_lists "warm-$name" || fail "$name: B never listed the first snippet; $(b sync status)"
  for i in $(seq "$samples"); do
    start=$(date +%s%N)
    printf 'text %s' "$i" | "$KESTROVA_BIN" snippet add --title "$name-$i" >/dev/null
    wait_for 180 b_lists "$name-$i" || fail "$name: sample $i did not arrive; $(b sync status)"
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    all+=("$took")
    sleep "$(( RANDOM % (spread * 10 + 1) / 10 )).$(( RANDOM % 10 ))"
  done
  printf '%s\n' "${all[@]}" | sort -n | awk -v name="$name" '
    { t[NR] = $1 / 1000; list = list sprintf(" %.1f", $1 / 1000) }
    END { printf "%-28s median %.1f s  (samples:%s)\n", name, t[int((NR + 1) / 2)], list }'
}

# measure_stream NAME COUNT INTERVAL: saves a snippet on A every INTERVAL seconds, COUNT times,
# without waiting for them, and prints how long each took to show on B (a program that keeps
# changing one file is held back by some file-sync programs).
measure_stream() {
  local name=$1 count=$2 interval=$3 next=0 added=0 arrived=0 now listed i
  local -a saved=() seen=()
  local start=$(date +%s%N)
  while :; do
    now=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ "$added" -lt "$count" ] && [ "$now" -ge "$next" ]; then
      printf 'streamed %s' "$added" | "$KESTROVA_BIN" snippet add --title "$name-$added" >/dev/null
      saved[$added]=$now
      added=$(( added + 1 )); next=$(( next + interval * 1000 ))
    fi
    listed=$(b snippets)
    now=$(( ($(date +%s%N) - start) / 1000000 ))
    for (( i = 0; i < added; i++ )); do
      if [ -z "${seen[$i]:-}" ] && grep -qx "$name-$i" <<<"$listed"; then
        seen[$i]=$(( now - saved[i] )); arrived=$(( arrived + 1 ))
      fi
    done
    [ "$arrived" -lt "$count" ] || break
    [ "$now" -lt $(( count * interval * 1000 + 180000 )) ] || fail "$name: not all arrived; $(b sync status)"
    sleep 0.1
  done
  printf '%s\n' "${seen[@]}" | sort -n | awk -v name="$name" '
    { t[NR] = $1 / 1000 }
    END { printf "%-28s median %.1f s, longest %.1f s (%d saves)\n", name, t[int((NR + 1) / 2)], t[NR], NR }'
}

# Two Syncthing instances with their own homes, each sharing its folder with the other through
# loopback only; everything else as Syncthing sets it up.
syncthing_home() {
  local home=$1 gui=$2 listen=$3
  STNODEFAULTFOLDER=1 syncthing generate --home="$home" >/dev/null 2>&1
  py - "$home/config.xml" "$gui" "$listen" <<'PY'
import sys, xml.etree.ElementTree as ET
path, gui, listen = sys.argv[1:]
tree = ET.parse(path)
root = tree.getroot()
root.find("gui").find("address").text = "127.0.0.1:" + gui
options = root.find("options")
for name, value in [("listenAddress", "tcp://127.0.0.1:" + listen), ("globalAnnounceEnabled", "false"),
                    ("localAnnounceEnabled", "false"), ("relaysEnabled", "false"), ("natEnabled", "false"),
                    ("urAccepted", "-1"), ("autoUpgradeIntervalH", "0"), ("crashReportingEnabled", "false"),
                    ("startBrowser", "false")]:
    for old in options.findall(name):
        options.remove(old)
    ET.SubElement(options, name).text = value
tree.write(path)
PY
}
api_key() { py -c 'import sys, xml.etree.ElementTree as ET; print(ET.parse(sys.argv[1]).getroot().find("gui").find("apikey").text)' "$1/config.xml"; }
rest() { # rest HOME GUIPORT METHOD PATH [JSON]
  curl -sf -X "$3" -H "X-API-Key: $(api_key "$1")" "http://127.0.0.1:$2/rest/$4" ${5:+-d "$5"}
}
start_syncthing_pair() {
  local ga gb la lb ida idb side
  ga=$(free_port); gb=$(free_port); la=$(free_port); lb=$(free_port)
  syncthing_home "$work/st-a" "$ga" "$la"
  syncthing_home "$work/st-b" "$gb" "$lb"
  for side in a b; do
    local gui=$ga; [ "$side" = b ] && gui=$gb
    syncthing serve --home="$work/st-$side" --no-browser --no-restart >"$work/syncthing-$side.log" 2>&1 &
    pids+=($!)
    wait_for 60 rest "$work/st-$side" "$gui" GET system/ping || fail "syncthing $side did not start"
  done
  ida=$(rest "$work/st-a" "$ga" GET system/status | py -c 'import json,sys; print(json.load(sys.stdin)["myID"])')
  idb=$(rest "$work/st-b" "$gb" GET system/status | py -c 'import json,sys; print(json.load(sys.stdin)["myID"])')
  mkdir -p "$work/st-folder-a" "$work/st-folder-b"
  rest "$work/st-a" "$ga" POST config/devices "{\"deviceID\":\"$idb\",\"name\":\"b\",\"addresses\":[\"tcp://127.0.0.1:$lb\"]}" >/dev/null
  rest "$work/st-b" "$gb" POST config/devices "{\"deviceID\":\"$ida\",\"name\":\"a\",\"addresses\":[\"tcp://127.0.0.1:$la\"]}" >/dev/null
  rest "$work/st-a" "$ga" POST config/folders \
    "{\"id\":\"kestrova\",\"path\":\"$work/st-folder-a\",\"devices\":[{\"deviceID\":\"$ida\"},{\"deviceID\":\"$idb\"}]}" >/dev/null
  rest "$work/st-b" "$gb" POST config/folders \
    "{\"id\":\"kestrova\",\"path\":\"$work/st-folder-b\",\"devices\":[{\"deviceID\":\"$idb\"},{\"deviceID\":\"$ida\"}]}" >/dev/null
  wait_for 60 bash -c "curl -sf -H 'X-API-Key: $(api_key "$work/st-a")' http://127.0.0.1:$ga/rest/system/connections | grep -q '\"connected\": *true'" \
    || fail "the two syncthing instances did not connect"
  echo "syncthing: folder watcher delay $(rest "$work/st-a" "$ga" GET config/folders/kestrova | py -c 'import json,sys; print(json.load(sys.stdin)["fsWatcherDelayS"])') s (its default)"
}

wants() { [[ " $setups " == *" $1 "* ]]; }

start_b_bus
start_both

if wants folder; then
  mkdir -p "$work/shared"
  "$KESTROVA_BIN" sync folder "$work/shared" >/dev/null
  b sync folder "$work/shared" >/dev/null
  measure "shared folder" 2
fi

if wants syncthing; then
  start_syncthing_pair
  "$KESTROVA_BIN" sync folder "$work/st-folder-a" >/dev/null
  b sync folder "$work/st-folder-b" >/dev/null
  measure "syncthing (defaults)" 10
  measure_stream "syncthing, a save every 2 s" 30 2
fi

if wants webdav; then
  port=$(free_port)
  mkdir -p "$work/dav"
  rclone serve webdav "$work/dav" --addr "127.0.0.1:$port" >"$work/rclone.log" 2>&1 &
  pids+=($!)
  wait_for 15 py -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" || fail "rclone did not start"
  "$KESTROVA_BIN" sync webdav "http://127.0.0.1:$port/kestrova" >/dev/null
  b sync webdav "http://127.0.0.1:$port/kestrova" >/dev/null
  measure "webdav (rclone)" 45
fi
