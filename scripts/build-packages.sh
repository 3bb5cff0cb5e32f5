#!/usr/bin/env bash
# Builds the four Debian packages into a folder (default: packages/ in the
# build folder): evalcalc (the programs), libevalcalc1 (the engine library),
# libevalcalc-dev (its headers, evalcalc.pc, CMake package) and
# python3-evalcalc (its Python module).
#   bash scripts/build-packages.sh [OUTPUT_DIR]
# The build is configured as Debian's own libraries are: the library in the
# multiarch folder lib/<triplet> (CMAKE_INSTALL_LIBDIR). The packages' own
# files (copyright, changelog, lintian overrides) are added as CPack stages
# them (desktop/debian/PrepareStagedTree.cmake), never by cmake --install.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build run python package
bash "$root/scripts/build.sh" --lean "-DCMAKE_INSTALL_LIBDIR=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
build=${BUILD_DIR:-$root/build}
out=${1:-$build/packages}
mkdir -p "$out"
cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log"
rm -rf "$out/_CPack_Packages"
cd "$out" && ls -1 ./*.deb
