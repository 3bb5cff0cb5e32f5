#!/usr/bin/env bash
# Builds the Debian source package and the five binary packages from
# debian/ with dpkg-buildpackage, on a clean copy of the tree, and puts them
# in a folder (default: packages/ in the build folder): the .deb files, the
# .dsc and its tarball, the .changes and the .buildinfo.
#   bash scripts/build-packages.sh [OUTPUT_DIR]
# The packages: evalcalc (the windows), evalcalc-cli (eval-cli),
# libevalcalc1 (the engine library), libevalcalc-dev (its headers,
# evalcalc.pc, CMake package) and python3-evalcalc (its Python module).
# DEB_BUILD_OPTIONS is passed on (nocheck skips the build's tests); it is
# parallel=2 unless it names a parallel= of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The package group has the packaging tools; build, run and python the
# build dependencies (dpkg-checkbuilddeps checks them against debian/control).
groups=(build run python package)
[[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]] || groups+=(test)
bash "$root/scripts/setup.sh" "${groups[@]}"
build=${BUILD_DIR:-$root/build}
out=${1:-$build/packages}
mkdir -p "$out"
out=$(cd "$out" && pwd)
options=${DEB_BUILD_OPTIONS:-}
[[ " $options " == *" parallel="* ]] || options="$options parallel=2"
export DEB_BUILD_OPTIONS=${options# }

# A clean tree: the files git knows (committed or not), without build
# folders or anything else a working tree has gathered. dpkg-buildpackage
# writes its results beside the tree, in the work folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source_dir=$work/evalcalc
mkdir "$source_dir"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -xf - -C "$source_dir"
else
    tar -C "$root" --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . |
        tar -xf - -C "$source_dir"
fi
# The source package first, from the untouched tree; then the binary ones.
(cd "$source_dir" && dpkg-buildpackage -us -uc -S -d >"$work/source.log" 2>&1) ||
    { tail -30 "$work/source.log"; exit 1; }
(cd "$source_dir" && nice dpkg-buildpackage -us -uc -b >"$work/binary.log" 2>&1) ||
    { tail -60 "$work/binary.log"; cp "$work/binary.log" "$out/binary.log"; exit 1; }
cp "$work/source.log" "$work/binary.log" "$out/"
# The .changes also lists the detached debugging symbols (.ddeb).
find "$work" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.ddeb' -o -name '*.dsc' -o -name '*.tar.*' \
    -o -name '*.changes' -o -name '*.buildinfo' \) -exec cp {} "$out/" \;
cd "$out" && ls -1 ./*.deb ./*.dsc ./*.tar.* ./*.changes ./*.buildinfo
