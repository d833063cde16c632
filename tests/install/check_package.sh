#!/usr/bin/env bash
# Builds the Debian package with scripts/package, checks its name, the files it holds, what it
# depends on and lintian's verdict, then unpacks it into a scratch root and starts the unpacked
# kestrova on a private desktop until its tray icon docks.
# Usage: check_package.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
KESTROVA_PACKAGE_WORK="$work/build" "$source_dir/scripts/package" "$work/dist" >/dev/null
version=$(sed -n 's/^project(Kestrova VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
deb="$work/dist/kestrova_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$work/dist")"

expected="./usr/bin/kestrova
./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kestrova/kestrova-network.so
./usr/share/applications/io.kestrova.Kestrova.desktop
./usr/share/doc/kestrova/changelog.gz
./usr/share/doc/kestrova/copyright
./usr/share/icons/hicolor/scalable/apps/io.kestrova.Kestrova.svg
./usr/share/metainfo/io.kestrova.Kestrova.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
[ "$files" = "$expected" ] || fail "the package holds:"$'\n'"$files"

# Computed from the binary and the network module, plus the SVG plugin that Qt loads at run time (no binary links it).
depends=$(dpkg-deb -f "$deb" Depends)
for p in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6network6 libqt6keychain1 \
         libsqlite3-0 libssl3 zlib1g libxcb1 libxcb-xtest0 libxcb-keysyms1 libqt6svg6; do
  [[ ", $depends," == *", $p "* || ", $depends," == *", $p,"* ]] || fail "Depends lacks $p: $depends"
done
[[ "$depends" != *-dev* && "$depends" != *benchmark* ]] || fail "Depends names build or test packages: $depends"

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian found errors"; }

dpkg -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/io.kestrova.Kestrova.desktop" || fail "desktop entry is not valid"
KESTROVA_BIN="$work/root/usr/bin/kestrova" "$here/../e2e/desktop" "$here/package_tray.sh"
echo "package ok"
