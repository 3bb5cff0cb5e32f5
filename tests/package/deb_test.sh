#!/usr/bin/env bash
# Builds the Debian packages with CPack and inspects them: evalcalc (the
# programs), libevalcalc1 (the engine library), libevalcalc-dev and
# python3-evalcalc; their control fields (names, version, the dependencies
# between them and on the Qt run-time libraries) and their files, unpacked
# together, against the same list as an installation under /usr.
# And what Debian's own checks (lintian, pedantic, with information and
# experimental tags) say of each: nothing beyond its overrides.
# Skipped (77) where the package tools are missing, and where the build does
# not put the library in Debian's multiarch folder (EVALCALC_LIBDIR, the
# build's CMAKE_INSTALL_LIBDIR; scripts/build-packages.sh configures it).
#   deb_test.sh BUILD_DIR EXPECTED_FILES WORK_DIR
set -euo pipefail
build=$1 expected=$2 work=$3
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-architecture file; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
if [ "${EVALCALC_LIBDIR:?}" != "lib/$multiarch" ]; then
    echo "SKIP: the build's library folder is $EVALCALC_LIBDIR, the packages need lib/$multiarch" \
         "(cmake -DCMAKE_INSTALL_LIBDIR=lib/$multiarch, as scripts/build-packages.sh configures it)"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
architecture=$(dpkg --print-architecture)
mkdir "$work/unpacked"

# package, then the packages and libraries its Depends must name
check_package() {
    local name=$1 deb
    deb=$(ls "$work/${1}_${EVALCALC_VERSION}"_{"$architecture",all}.deb 2>/dev/null | head -1 || true)
    shift
    [ -f "$deb" ] || { fail "no $(basename "$deb") among: $(cd "$work" && ls ./*.deb)"; return; }
    [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$name: Package '$(dpkg-deb -f "$deb" Package)'"
    [ "$(dpkg-deb -f "$deb" Version)" = "$EVALCALC_VERSION" ] || fail "$name: Version"
    local depends depended_on
    depends=$(dpkg-deb -f "$deb" Depends)
    depended_on=$(sed 's/, /\n/g' <<<"$depends" | sed 's/ .*//')
    for package in "$@"; do
        grep -qxF "$package" <<<"$depended_on" || fail "$name: Depends lacks $package: $depends"
    done
    dpkg-deb -x "$deb" "$work/unpacked"
    echo "$(basename "$deb"): Depends: $depends"
}
# The windows are laid out for the metrics of Liberation Sans.
check_package evalcalc libevalcalc1 libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libc6 libstdc++6 \
    fonts-liberation
check_package libevalcalc1 libc6 libstdc++6
check_package libevalcalc-dev libevalcalc1
check_package python3-evalcalc libevalcalc1 python3 python3-numpy
# The library's packages install beside another architecture's; the
# development package is its architecture's (its link, evalcalc.pc and CMake
# package name the architecture's library).
for package in libevalcalc1 libevalcalc-dev; do
    deb=$(ls "$work/${package}_${EVALCALC_VERSION}"_*.deb)
    [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] || fail "$package: Multi-Arch '$(dpkg-deb -f "$deb" Multi-Arch)'"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] ||
        fail "$package: Architecture '$(dpkg-deb -f "$deb" Architecture)'"
done
# The engine library is the library package's alone: its versioned file and
# SONAME link there, the unversioned link in the development package.
contents() { dpkg-deb -c "$(ls "$work/${1}_${EVALCALC_VERSION}"_*.deb)"; }
grep -q 'libevalcalc.so.1 ->' <<<"$(contents libevalcalc1)" || fail "libevalcalc1 lacks libevalcalc.so.1"
grep -q 'libevalcalc.so ->' <<<"$(contents libevalcalc-dev)" || fail "libevalcalc-dev lacks libevalcalc.so"
grep -q 'libevalcalc' <<<"$(contents evalcalc)" && fail "evalcalc carries the engine library itself"

for deb in "$work"/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    # No package needs a maintainer script: the private sound library needs
    # nothing of the dynamic linker's cache, the engine library a trigger.
    scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' || true)
    [ -z "$scripts" ] || fail "$name: maintainer scripts: $scripts"
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "${EVALCALC_MAINTAINER:?}" ] ||
        fail "$name: Maintainer '$(dpkg-deb -f "$deb" Maintainer)'"
done
if [ "${EVALCALC_SANITIZED:-OFF}" = ON ]; then
    # Instrumented binaries call the sanitizers' copies of the C library's
    # checked functions: Debian's hardening checks judge the release build.
    echo "lintian: not run on a sanitizer build"
elif command -v lintian >/dev/null; then
    findings=$(lintian --pedantic --display-info --display-experimental "$work"/*.deb 2>&1 |
               { grep -v '^running with root privileges' || true; })
    [ -z "$findings" ] || fail "lintian: $findings"
    echo "lintian --pedantic --display-info --display-experimental on $(cd "$work" && echo *.deb): ${findings:-clean}"
else
    fail "lintian missing"
fi

[ "$(ls "$work/unpacked")" = usr ] || fail "files outside /usr: $(ls "$work/unpacked")"
EVALCALC_INSTALL_PREFIX=/usr bash "$(dirname "$0")/layout_check.sh" "$work/unpacked/usr" "$expected" deb ||
    failures=$((failures + 1))
bash "$(dirname "$0")/runpath_test.sh" --installed "$work/unpacked/usr" || failures=$((failures + 1))
[ "$failures" -eq 0 ]
