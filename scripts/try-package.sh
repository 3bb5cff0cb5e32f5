#!/usr/bin/env bash
# Builds the Debian packages (scripts/build-packages.sh), installs them on
# this machine with apt-get, starts every launcher from /usr/bin under Xvfb
# (each works out 10.5 and closes with exit code 0), checks eval-cli and its
# manual page, builds and runs the development package's examples against it
# and runs the Python example, and removes the packages again (and purges
# their records), even when a step fails. Run as root on a machine without evalcalc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The launchers' test needs the tests' X server and window closer, the
# examples a C compiler (scripts/setup.sh's test group).
bash "$root/scripts/setup.sh" build run test python package
# The build folder only for the tests' window closer; the packages are
# built from debian/ by scripts/build-packages.sh.
bash "$root/scripts/build.sh" -DEVALCALC_WITH_TESTS=ON
build=${BUILD_DIR:-$root/build}

if dpkg-query -W -f='${Status}' evalcalc 2>/dev/null | grep -q 'install ok installed'; then
    echo "try-package: evalcalc is already installed; remove it first" >&2
    exit 1
fi
work=$(mktemp -d)
bash "$root/scripts/build-packages.sh" "$work"
cd "$work"
for deb in ./*.deb; do
    echo "== $deb"
    dpkg-deb -f "$deb" Package Version Depends Recommends
done

packages=(evalcalc evalcalc-cli python3-evalcalc libevalcalc-dev libevalcalc1)
# The purge drops dpkg's record of the packages' configuration state.
remove() {
    echo "== apt-get remove -y ${packages[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y "${packages[@]}"
    dpkg --purge "${packages[@]}"
}
trap remove EXIT
echo "== apt-get install ./*.deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y ./*.deb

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
echo "== the development package's examples against the installed packages"
installed_examples=/usr/share/doc/libevalcalc-dev/examples
examples=$work/examples
for way in package pkg-config; do
    options=()
    [ "$way" = pkg-config ] && options=(-DWITH_PKG_CONFIG=ON)
    cmake -S "$installed_examples" -B "$examples-$way" "${options[@]}" >/dev/null
    cmake --build "$examples-$way" >/dev/null
    echo "-- $way"
    "$examples-$way/evaluate_c" '1+2+3+4+(1*2*3^(3-1)/18-1/2)' 'SQR(-1)' '2)' || true
    "$examples-$way/evaluate_cpp" '1/4' 'SQR(-1)' '10^308+10^308' || true
done
/usr/bin/python3 "$installed_examples/evaluate.py" 'SQR(-1)' '1.5*2'
