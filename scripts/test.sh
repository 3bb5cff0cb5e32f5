#!/usr/bin/env bash
# Installs what is missing (scripts/setup.sh's groups for the tests, the
# Python package, the Debian packages, the benchmarks' programs, and the cross
# and web builds unless they are left out), builds everything and runs every
# test.
# Exits non-zero when any step or any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
groups=(build run test python package bench)
# The other platforms CI builds and compares: one of each kind beside arm64
# and WebAssembly: 32-bit x87 (i386), big-endian (s390x), legacy NaNs
# (mips64el), and Windows x64. scripts/test-platforms.sh checks any or all of
# them.
cross_platforms=(${EVALCALC_CROSS_PLATFORMS:-arm64 wasm i386 s390x mips64el windows})
[ "${EVALCALC_CROSS:-1}" != 1 ] || groups+=("${cross_platforms[@]/#/cross-}")
[ "${EVALCALC_WEB:-1}" != 1 ] || groups+=(web)
[ "${EVALCALC_HARDEN:-0}" != 1 ] || groups+=(harden)
bash "$root/scripts/setup.sh" "${groups[@]}"
build=${BUILD_DIR:-$root/build}
# eval-cli for those platforms beside the native one: the native tests then
# hold their answers against its own (tests/cross). EVALCALC_CROSS=0 leaves
# them out.
# The engine's test tables run there too, under qemu-user, node and wine. A
# build or a table that fails there fails the run.
cross_dirs=()
if [ "${EVALCALC_CROSS:-1}" = 1 ]; then
  for platform in "${cross_platforms[@]}"; do
    dir=$build-$platform
    started=$SECONDS
    if ! EVALCALC_CROSS_TESTS=engine bash "$root/scripts/build-cross.sh" "$platform" "$dir" \
         >"$dir.log" 2>&1; then
      echo "test: the $platform build failed (see $dir.log):" >&2
      grep -m 5 -E 'error|FAILED' "$dir.log" >&2 || tail -5 "$dir.log" >&2
      exit 1
    fi
    echo "test: $platform built in $((SECONDS - started)) s"
    started=$SECONDS
    bash "$root/scripts/build-cross.sh" --run "$dir" engine_tests --gtest_brief=1
    echo "test: $platform's engine tests ran in $((SECONDS - started)) s"
    cross_dirs+=("$platform=$dir")
  done
fi
# The npm package and the web page (scripts/build-web.sh): their tests hold
# them against the native eval-cli (tests/web). Unlike the cross builds, a
# failed web build fails the run. EVALCALC_WEB=0 leaves them out.
web_dir=
if [ "${EVALCALC_WEB:-1}" = 1 ]; then
  web_dir=$build-web
  started=$SECONDS
  if ! bash "$root/scripts/build-web.sh" "$web_dir" >"$web_dir.log" 2>&1; then
    echo "test: the web build failed (see $web_dir.log):" >&2
    tail -20 "$web_dir.log" >&2
    exit 1
  fi
  grep '^build-web:' "$web_dir.log"
  echo "test: web built in $((SECONDS - started)) s"
fi
# The Debian source and binary packages, built from debian/ by
# dpkg-buildpackage on a clean copy of the tree; deb_package checks them and
# deb_autopkgtest runs their own tests against them. A failed package build
# fails the run. The package build's own tests are left out here (nocheck):
# the same tests run below on this build.
packages_dir=$build-packages
started=$SECONDS
if ! DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
     bash "$root/scripts/build-packages.sh" "$packages_dir" >"$packages_dir.log" 2>&1; then
  echo "test: the Debian packages failed to build (see $packages_dir.log):" >&2
  tail -20 "$packages_dir.log" >&2
  exit 1
fi
echo "test: Debian packages built in $((SECONDS - started)) s"
# No platform may differ on any line (EVALCALC_CROSS_ALLOWED="arm64=0.001"
# would let one differ on a fraction of them). The tests and the benchmarks'
# programs are built whatever the folder had before; the library goes into
# Debian's multiarch folder, as in the Debian packages.
bash "$root/scripts/build.sh" -DEVALCALC_WITH_TESTS=ON -DEVALCALC_WITH_BENCH=ON \
  "-DCMAKE_INSTALL_LIBDIR=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" \
  "-DEVALCALC_PACKAGES_DIR=$packages_dir" \
  "-DEVALCALC_CROSS_DIRS=$(IFS=';'; echo "${cross_dirs[*]:-}")" \
  "-DEVALCALC_CROSS_ALLOWED=${EVALCALC_CROSS_ALLOWED:-}" "-DEVALCALC_WEB_DIR=$web_dir"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
# CI also runs the sanitizer build, its leak check and a short fuzz run
# (about five minutes on two cores); scripts/harden.sh runs them alone.
if [ "${EVALCALC_HARDEN:-0}" = 1 ]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-10} bash "$root/scripts/harden.sh"
fi
