#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the whole tree elsewhere (the
# launchers are relative links, so it must keep working), checks its layout,
# and runs the installed eval-cli. The moved tree stays for the tests of the
# installed windows.
#   install_test.sh BUILD_DIR EXPECTED_FILES WORK_DIR
set -euo pipefail
build=$1 expected=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
bash "$(dirname "$0")/layout_check.sh" "$work/moved" "$expected"

shown=$("$work/moved/bin/eval-cli" --decimal=. '1+2+3+4+(1*2*3^(3-1)/18-1/2)')
[ "$shown" = 10.5 ] || { echo "FAIL installed eval-cli shows '$shown', expected 10.5"; exit 1; }
version=$("$work/moved/bin/eval-cli" --version)
[ "$version" = "eval-cli $EVALCALC_VERSION" ] ||
    { echo "FAIL installed eval-cli --version: '$version'"; exit 1; }
echo "PASS: installed and moved tree, eval-cli 10.5, $version"
