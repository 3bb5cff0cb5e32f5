#!/usr/bin/env bash
# The packages' own tests (debian/tests/control) with autopkgtest's null
# runner: it installs the built packages on this machine with apt, runs
# each test against them, and leaves them installed (the packages are
# removed again here). Needs root; skipped (77) without it, without
# autopkgtest or without built packages (EVALCALC_PACKAGES_DIR).
#   autopkgtest.sh PACKAGES_DIR WORK_DIR
set -uo pipefail
packages=$1 work=$2
if [ -z "$packages" ] || ! ls "$packages"/*.deb >/dev/null 2>&1; then
    echo "SKIP: no packages built (EVALCALC_PACKAGES_DIR; scripts/test.sh builds them)"; exit 77
fi
command -v autopkgtest >/dev/null || { echo "SKIP: autopkgtest missing"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: the null runner installs the packages, which needs root"; exit 77; }
# Installed already (by hand, or by scripts/try-package.sh): leave them be.
for package in evalcalc evalcalc-cli libevalcalc1 libevalcalc-dev python3-evalcalc; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q ' installed$'; then
        echo "SKIP: $package is installed on this machine already"; exit 77
    fi
done
rm -rf "$work"
mkdir -p "$work"
remove() {
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q evalcalc evalcalc-cli python3-evalcalc libevalcalc-dev \
        libevalcalc1 >/dev/null 2>&1
    dpkg --purge evalcalc evalcalc-cli python3-evalcalc libevalcalc-dev libevalcalc1 >/dev/null 2>&1
}
trap remove EXIT
# The binary packages as built (not their debugging symbols), and the tests
# of the source package they were built from.
mapfile -t debs < <(ls "$packages"/*.deb | grep -v -- '-dbgsym_')
autopkgtest --output-dir "$work/output" "${debs[@]}" "$(ls "$packages"/*.dsc)" -- null
status=$?
cat "$work/output/summary" 2>/dev/null
# 0: every test passed; 2: some were skipped, none failed.
[ "$status" -eq 0 ] || [ "$status" -eq 2 ]
