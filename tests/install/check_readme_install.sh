#!/usr/bin/env bash
# Runs the README's install-from-source block as written, in a fresh clone of the committed
# checkout: it builds, installs into ~/.local (a temporary HOME here), and the installed program
# answers --help. The build must need neither the test nor the benchmark packages.
# Usage: check_readme_install.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
git clone --quiet "$source_dir" "$work/kestrova"
cd "$work/kestrova"

# The shell block of the "Install" section that builds from source.
awk '/^## /{section=$0} section=="## Install" && /^```sh$/{inblock=1; block=""; next}
     inblock && /^```$/{inblock=0; if (block ~ /cmake -S/) {printf "%s", block; exit}; next}
     inblock{block = block $0 "\n"}' README.md >"$work/install.sh"
[ -s "$work/install.sh" ] || fail "no install block with cmake in the README's Install section"

bash -e "$work/install.sh" >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; fail "the README's install block failed"; }

[ ! -e build/tests ] || fail "the install block built the tests"
! grep -qE '^(benchmark_DIR|Qt6Test_DIR):' build/CMakeCache.txt || fail "the install block looked for test or benchmark packages"
help=$("$HOME/.local/bin/kestrova" --help) || fail "the installed kestrova --help failed"
[[ "$help" == "usage: kestrova "* ]] || fail "kestrova --help said: $help"
[ -f "$HOME/.local/lib/kestrova/kestrova-network.so" ] || fail "the install block left out the network module"
said=$(printf 'pw\n' | "$HOME/.local/bin/kestrova" sync webdav http://127.0.0.1:9/dav --user me 2>&1 || true)
[[ "$said" == *"Secret Service"* ]] || fail "the installed kestrova did not use its network module: $said"
echo "readme install ok"
