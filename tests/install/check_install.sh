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

# The network module, opened by the installed program from its own prefix; without it, a feature
# that needs it says so (the keyring refuses here, having no session bus: the module was used).
module=$(find "$prefix" -name kestrova-network.so)
[ -n "$module" ] || fail "no network module"
webdav() { printf 'pw\n' | "$prefix/bin/kestrova" sync webdav http://127.0.0.1:9/dav --user me 2>&1 || true; }
said=$(webdav)
[[ "$said" == *"Secret Service"* ]] || fail "the installed program did not use its network module: $said"
mv "$module" "$module.away"
said=$(webdav)
[[ "$said" == *"the network part of Kestrova is missing — reinstall"* ]] || fail "without the module: $said"
echo "install ok"
