#!/usr/bin/env bash
# Inspects the packages that scripts/build-packages.sh made with
# dpkg-buildpackage from debian/: evalcalc (the windows), evalcalc-cli,
# libevalcalc1, libevalcalc-dev and python3-evalcalc, and the source
# package. Their control fields (names, version, maintainer, Multi-Arch, the
# dependencies between them and on the Qt run-time libraries, none of which
# evalcalc-cli may need) and their files, unpacked together, against the
# same list as an installation under /usr. And what Debian's own checks
# (lintian, pedantic, with information and experimental tags) say of the
# source and each binary package: nothing beyond their overrides.
# Skipped (77) where no packages were built (EVALCALC_PACKAGES_DIR, which
# scripts/test.sh sets) or the package tools are missing.
#   deb_test.sh PACKAGES_DIR EXPECTED_FILES WORK_DIR SOURCE_DIR
set -euo pipefail
packages=$1 expected=$2 work=$3 source_dir=$4
if [ -z "$packages" ] || ! ls "$packages"/*.deb >/dev/null 2>&1; then
    echo "SKIP: no packages built (configure with -DEVALCALC_PACKAGES_DIR=DIR after" \
         "bash scripts/build-packages.sh DIR, as scripts/test.sh does)"
    exit 77
fi
for tool in dpkg-deb dpkg-parsechangelog lintian; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
maintainer=$(sed -n 's/^Maintainer: //p' "$source_dir/debian/control")
rm -rf "$work"
mkdir -p "$work/unpacked"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
architecture=$(dpkg --print-architecture)

deb_of() { ls "$packages/${1}_${version}_$architecture.deb" 2>/dev/null || true; }
# package, then the packages and libraries its Depends must name
check_package() {
    local name=$1 deb
    deb=$(deb_of "$1")
    shift
    [ -f "$deb" ] || { fail "no ${name}_${version}_$architecture.deb among: $(cd "$packages" && ls ./*.deb)"; return; }
    [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$name: Package '$(dpkg-deb -f "$deb" Package)'"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$name: Version"
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "$name: Maintainer"
    local depends depended_on
    depends=$(dpkg-deb -f "$deb" Depends)
    depended_on=$(sed 's/, /\n/g; s/ | /\n/g' <<<"$depends" | sed 's/[ :].*//')
    for package in "$@"; do
        grep -qxF "$package" <<<"$depended_on" || fail "$name: Depends lacks $package: $depends"
    done
    dpkg-deb -x "$deb" "$work/unpacked"
    echo "$(basename "$deb"): Multi-Arch: $(dpkg-deb -f "$deb" Multi-Arch); Depends: $depends"
}
# The windows are laid out for the metrics of Liberation Sans; the boxes'
# icons come through the SVG icon engine plugin.
check_package evalcalc libevalcalc1 libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libc6 libstdc++6 \
    fonts-liberation libqt6svg6
# eval-cli holds the engine and loads libedit only for a session at a
# terminal, which works without it: libedit2 is recommended.
check_package evalcalc-cli libc6 libstdc++6
[ "$(dpkg-deb -f "$(deb_of evalcalc-cli)" Recommends)" = libedit2 ] ||
    fail "evalcalc-cli: Recommends is not libedit2"
check_package libevalcalc1 libc6 libstdc++6
check_package libevalcalc-dev libevalcalc1
check_package python3-evalcalc libevalcalc1 python3 python3-numpy
# The console program runs where no graphical library is installed.
cli_depends=$(dpkg-deb -f "$(deb_of evalcalc-cli)" Depends 2>/dev/null || true)
! grep -qiE 'qt|libx11|libgl|fontconfig' <<<"$cli_depends" || fail "evalcalc-cli depends on graphics: $cli_depends"
# The library's packages install beside another architecture's (each one's
# files in its own lib/<triplet>); eval-cli serves any architecture's
# packages, since what it offers is text in and text out.
for pair in libevalcalc1=same libevalcalc-dev=same evalcalc-cli=foreign evalcalc=no python3-evalcalc=no; do
    package=${pair%=*} wanted=${pair#*=}
    deb=$(deb_of "$package")
    [ -f "$deb" ] || continue
    # dpkg-deb shows a missing field as its default, no.
    [ "$(dpkg-deb -f "$deb" Multi-Arch)" = "$wanted" ] ||
        fail "$package: Multi-Arch '$(dpkg-deb -f "$deb" Multi-Arch)', expected '$wanted'"
done
# The engine library is the library package's alone: its versioned file and
# SONAME link there, the unversioned link in the development package.
contents() { dpkg-deb -c "$(deb_of "$1")"; }
grep -q 'libevalcalc.so.1 ->' <<<"$(contents libevalcalc1)" || fail "libevalcalc1 lacks libevalcalc.so.1"
grep -q 'libevalcalc.so ->' <<<"$(contents libevalcalc-dev)" || fail "libevalcalc-dev lacks libevalcalc.so"
for package in evalcalc evalcalc-cli; do
    ! grep -q 'libevalcalc' <<<"$(contents $package)" || fail "$package carries the engine library itself"
done
# Every exported symbol of the library is in its symbols file.
symbols=$(dpkg-deb --ctrl-tarfile "$(deb_of libevalcalc1)" | tar -xOf - ./symbols 2>/dev/null || true)
[ "$(grep -c '@EVALCALC_1' <<<"$symbols")" -ge 40 ] || fail "libevalcalc1: symbols file lacks the exports: $symbols"

for deb in "$packages"/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    # Only the Python package has maintainer scripts: dh_python3's, which
    # compile and remove its byte code. The library has an ldconfig trigger,
    # the private sound library needs nothing of the linker's cache.
    scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' || true)
    case $name in
        python3-evalcalc) grep -q py3compile <(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./postinst) ||
            fail "$name: its postinst does not compile the byte code" ;;
        *) [ -z "$scripts" ] || fail "$name: maintainer scripts: $scripts" ;;
    esac
done
if command -v lintian >/dev/null; then
    changes=$(ls "$packages"/*.changes)
    findings=$(lintian --pedantic --display-info --display-experimental $changes 2>&1 |
               { grep -v '^running with root privileges' || true; })
    [ -z "$findings" ] || fail "lintian: $findings"
    echo "lintian --pedantic --display-info --display-experimental on $(cd "$packages" && echo *.changes):" \
         "${findings:-clean}"
fi

[ "$(ls "$work/unpacked")" = usr ] || fail "files outside /usr: $(ls "$work/unpacked")"
EVALCALC_VERSION=$version EVALCALC_INSTALL_PREFIX=/usr EVALCALC_SOURCE_DIR=$source_dir \
EVALCALC_LIBDIR=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH) \
    bash "$(dirname "$0")/layout_check.sh" "$work/unpacked/usr" "$expected" deb || failures=$((failures + 1))
bash "$(dirname "$0")/runpath_test.sh" --installed "$work/unpacked/usr" || failures=$((failures + 1))
[ "$failures" -eq 0 ]
