#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt-get, starts
# every launcher from /usr/bin under Xvfb (each works out 10.5 and closes with
# exit code 0), checks eval-cli and its manual page, and removes the package
# again (and purges its record), even when a step fails. Run as root on a machine without evalcalc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}

if dpkg-query -W -f='${Status}' evalcalc 2>/dev/null | grep -q 'install ok installed'; then
    echo "try-package: evalcalc is already installed; remove it first" >&2
    exit 1
fi
work=$(mktemp -d)
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >/dev/null
cd "$work"
echo "== $(ls evalcalc_*.deb)"
dpkg-deb -f evalcalc_*.deb Package Version Depends Recommends

# The package has no maintainer scripts; the purge drops dpkg's record of its
# configuration state all the same.
remove() {
    echo "== apt-get remove -y evalcalc"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y evalcalc
    dpkg --purge evalcalc
}
trap remove EXIT
echo "== apt-get install ./evalcalc_*.deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y ./evalcalc_*.deb

echo "== launchers"
for program in eval eval-b calculator calculator-b; do
    bash "$root/tests/support/xvfb.sh" "$root/tests/package/launcher_e2e.sh" \
        "/usr/bin/evalcalc-$program" "$build/bin/close_window"
done
echo "== eval-cli"
eval-cli --version
eval-cli '1+2+3+4+(1*2*3^(3-1)/18-1/2)'
man -w eval-cli
desktop-file-validate /usr/share/applications/evalcalc-eval.desktop \
    /usr/share/applications/evalcalc-calculator.desktop && echo "desktop entries valid"
