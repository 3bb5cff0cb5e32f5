#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the whole tree elsewhere (the
# launchers are relative links and the run paths relative to each file, so it
# must keep working), checks its layout (without the Debian packages' own
# files) and every run path, and runs the installed eval-cli. The moved tree
# stays for the tests of the installed windows.
#   install_test.sh BUILD_DIR EXPECTED_FILES WORK_DIR
set -euo pipefail
build=$1 expected=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
EVALCALC_INSTALL_PREFIX=$work/prefix bash "$(dirname "$0")/layout_check.sh" "$work/moved" "$expected" install
bash "$(dirname "$0")/runpath_test.sh" --installed "$work/moved"

shown=$("$work/moved/bin/eval-cli" --decimal=. '1+2+3+4+(1*2*3^(3-1)/18-1/2)')
[ "$shown" = 10.5 ] || { echo "FAIL installed eval-cli shows '$shown', expected 10.5"; exit 1; }
version=$("$work/moved/bin/eval-cli" --version)
[ "$version" = "eval-cli $EVALCALC_VERSION" ] ||
    { echo "FAIL installed eval-cli --version: '$version'"; exit 1; }
echo "PASS: installed and moved tree, eval-cli 10.5, $version"
