#!/usr/bin/env bash
# How long a snippet saved on one device takes to show on another, with each program's default
# timing: both profiles on one shared folder, each on its own folder kept in sync by two
# Syncthing instances on loopback, and both on a WebDAV server (rclone) on loopback. Prints the
# seconds of each sample and their median. Two profiles on a private desktop, as the sync tests.
#   bench/sync_latency.sh [BUILD_DIR] [SAMPLES] [folder] [syncthing] [webdav]   (all three by default)
# Needs syncthing and rclone; nothing leaves the loopback interface.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
samples=${2:-5}
shift 2 || true
setups=${*:-folder syncthing webdav}
command -v syncthing >/dev/null || { echo "syncthing is missing (apt-get install syncthing)" >&2; exit 1; }
command -v rclone >/dev/null || { echo "rclone is missing (apt-get install rclone)" >&2; exit 1; }
inner="${TMPDIR:-/tmp}/kestrova-sync-latency.$$.sh"
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<INNER
set -euo pipefail
KESTROVA_BIN="$build/src/app/kestrova"
samples=$samples
setups="$setups"
source "$here/../tests/e2e/lib.sh"
source "$here/../tests/e2e/sync_lib.sh"
source "$here/sync_latency_lib.sh"
INNER
"$here/../tests/isolated" "$here/../tests/e2e/desktop" "$inner"
