#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs from it: the
# binary, a valid desktop entry naming an installed icon, and valid AppStream metadata.
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/kestrova" ] || fail "no binary"
desktop="$prefix/share/applications/io.kestrova.Kestrova.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop entry is not valid"
icon=$(sed -n 's/^Icon=//p' "$desktop" | head -n1)
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon not in the hicolor theme"
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n1)
[ "$exec_line" = kestrova ] || fail "desktop entry starts '$exec_line'"
metainfo="$prefix/share/metainfo/io.kestrova.Kestrova.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream metainfo"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >/dev/null || { appstreamcli validate --no-net "$metainfo"; fail "metainfo is not valid"; }
fi
"$prefix/bin/kestrova" --version | grep -q '^kestrova ' || fail "installed binary does not run"
echo "install ok"
