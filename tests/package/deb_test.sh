#!/usr/bin/env bash
# Builds the Debian package with CPack and inspects it: its control fields
# (name, version, the Qt run-time libraries among its dependencies) and its
# files, unpacked, against the same list as an installation under /usr; and
# what Debian's own checks (lintian, pedantic, with information and
# experimental tags) say of it: nothing beyond its overrides.
# Skipped (77) where the package tools are missing.
#   deb_test.sh BUILD_DIR EXPECTED_FILES WORK_DIR
set -euo pipefail
build=$1 expected=$2 work=$3
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work"
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
packages=("$work"/evalcalc_*.deb)
[ "${#packages[@]}" -eq 1 ] && [ -f "${packages[0]}" ] || { echo "FAIL: no single evalcalc_*.deb"; exit 1; }
deb=${packages[0]}

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = evalcalc ] || fail "Package: '$(field Package)'"
[ "$(field Version)" = "$EVALCALC_VERSION" ] || fail "Version: '$(field Version)'"
[ "$(basename "$deb")" = "evalcalc_${EVALCALC_VERSION}_$(dpkg --print-architecture).deb" ] ||
    fail "file name $(basename "$deb")"
depends=$(field Depends)
depended_on=$(sed 's/, /\n/g' <<<"$depends" | sed 's/ .*//')
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libc6 libstdc++6; do
    grep -qxF "$package" <<<"$depended_on" || fail "Depends lacks $package: $depends"
done
# The windows are laid out for the metrics of Liberation Sans.
grep -qxF fonts-liberation <<<"$depended_on" || fail "Depends lacks fonts-liberation: $depends"
# The sound library is private: nothing for the dynamic linker's cache, so
# no maintainer scripts at all.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' || true)
[ -z "$scripts" ] || fail "maintainer scripts: $scripts"
maintainer=$(field Maintainer)
[ "$maintainer" = "${EVALCALC_MAINTAINER:?}" ] || fail "Maintainer: '$maintainer'"

if command -v lintian >/dev/null; then
    findings=$(lintian --pedantic --display-info --display-experimental "$deb" 2>&1 |
               { grep -v '^running with root privileges' || true; })
    [ -z "$findings" ] || fail "lintian: $findings"
    echo "lintian --pedantic --display-info --display-experimental: ${findings:-clean}"
else
    fail "lintian missing"
fi

mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
[ "$(ls "$work/unpacked")" = usr ] || fail "files outside /usr: $(ls "$work/unpacked")"
bash "$(dirname "$0")/layout_check.sh" "$work/unpacked/usr" "$expected" || failures=$((failures + 1))

echo "$(basename "$deb"): Depends: $depends"
[ "$failures" -eq 0 ]
