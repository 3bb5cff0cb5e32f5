#!/usr/bin/env bash
# Builds the engine, its library, eval-cli and the engine's test programs for
# another platform:
#
#   bash scripts/build-cross.sh PLATFORM DIR
#
# DIR/bin/eval-cli (eval-cli.js for wasm, eval-cli.exe and evalcalc.dll for
# windows, with their zip DIR/evalcalc-VERSION-windows-x64.zip), run through
# the emulator that CMAKE_CROSSCOMPILING_EMULATOR names in DIR/CMakeCache.txt
# (qemu-user, node or wine); `ctest --test-dir DIR` runs the test programs
# through it.
#   bash scripts/build-cross.sh --list      the platforms, one a line
#   bash scripts/build-cross.sh --run DIR PROGRAM [ARGUMENT...]
#                                           DIR/bin/PROGRAM (.js, .exe) through that emulator
# Exits non-zero when eval-cli or one of the test programs did not build.
# Without the windows, benchmarks, eval-cli's terminal mode and Python.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The Linux architectures, built with Debian's cross compiler of the triplet
# and cmake/toolchains/debian-cross.cmake, run by qemu-user:
#   platform  triplet                 processor  qemu program    maths     link options
linux_platforms="
  arm64     aarch64-linux-gnu       aarch64    qemu-aarch64    software  -
  i386      i686-linux-gnu          i686       qemu-i386       software  -mpc64
  armel     arm-linux-gnueabi       arm        qemu-arm        software  -
  armhf     arm-linux-gnueabihf     arm        qemu-arm        software  -
  mips64el  mips64el-linux-gnuabi64 mips64     qemu-mips64el   software  -
  ppc64el   powerpc64le-linux-gnu   ppc64le    qemu-ppc64le    software  -
  s390x     s390x-linux-gnu         s390x      qemu-s390x      software  -
  riscv64   riscv64-linux-gnu       riscv64    qemu-riscv64    software  -
"
# The maths column is EVALCALC_MATHS (docs/platforms.md): the system's libm
# only where the differential test has shown it to answer as the software
# functions do, which is amd64's alone. -mpc64 on i386 starts every program
# with the x87 rounding doubles to 53 bits (docs/platforms.md, "x87").
platforms=($(awk 'NF { print $1 }' <<<"$linux_platforms") wasm windows)

usage() {
  echo "usage: bash scripts/build-cross.sh PLATFORM DIR | --list (platforms: ${platforms[*]})" >&2
  exit 2
}
case ${1:-} in
  --list)
    printf '%s\n' "${platforms[@]}"
    exit 0 ;;
  --run)
    [ $# -ge 3 ] || usage
    dir=$2 program=$3
    shift 3
    emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$dir/CMakeCache.txt" | tr ';' ' ')
    for suffix in .js .exe ''; do
      [ ! -f "$dir/bin/$program$suffix" ] || exec $emulator "$dir/bin/$program$suffix" "$@"
    done
    echo "build-cross: no $program in $dir/bin" >&2
    exit 1 ;;
esac
[ $# -eq 2 ] || usage
platform=$1 build=$2
row=$(awk -v p="$platform" '$1 == p' <<<"$linux_platforms")
[ -n "$row" ] || [ "$platform" = wasm ] || [ "$platform" = windows ] || usage

common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEVALCALC_WITH_GUI=OFF -DEVALCALC_WITH_BENCH=OFF
        -DEVALCALC_WITH_TERMINAL=OFF -DEVALCALC_WITH_PYTHON=OFF)
if [ -n "$row" ]; then
  read -r _ triplet processor qemu maths link <<<"$row"
  [ "$link" != - ] || link=
  bash "$root/scripts/setup.sh" build "cross-$platform"
  cmake -S "$root" -B "$build" "${common[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/debian-cross.cmake" \
    -DEVALCALC_CROSS_TRIPLET="$triplet" -DEVALCALC_CROSS_PROCESSOR="$processor" \
    -DEVALCALC_CROSS_QEMU="$qemu" -DEVALCALC_CROSS_LINK_FLAGS="$link" \
    -DEVALCALC_MATHS="$maths" >/dev/null
elif [ "$platform" = windows ]; then
  bash "$root/scripts/setup.sh" build windows
  # mingw-w64's maths functions differ from glibc's in the last bit, so the
  # engine computes in the software 80-bit arithmetic with the software
  # maths (EVALCALC_SOFT_EXTENDED), as amd64 Linux answers. The engine
  # library is a DLL beside eval-cli.exe; -i reads plain lines, which the
  # console edits itself. Wine runs in a prefix of the build's own, made
  # once (a minute or so).
  mkdir -p "$build"
  build=$(cd "$build" && pwd)
  export WINEPREFIX=${WINEPREFIX:-$build/wine} WINEDEBUG=-all
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
  cmake -S "$root" -B "$build" "${common[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DEVALCALC_SOFT_EXTENDED=ON -DEVALCALC_MATHS=software -DEVALCALC_STATIC_LIBRARY=OFF \
    -DEVALCALC_PLAIN_PROMPT=ON \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=env;WINEPREFIX=$WINEPREFIX;WINEDEBUG=-all;$(command -v wine)" \
    >/dev/null
else
  bash "$root/scripts/setup.sh" build cross-wasm
  # Emscripten's compiler is itself a node program; it finds Debian's acorn
  # through NODE_PATH when the node on the path is not Debian's own.
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
  node=$(command -v node)
  emcmake cmake -S "$root" -B "$build" "${common[@]}" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$node" -DEVALCALC_MATHS=software >/dev/null
fi
# eval-cli first: a test program that does not build for the platform
# leaves it usable. Then as many of the test programs as build (-k 0).
jobs=${EVALCALC_CROSS_JOBS:-$(nproc)}
cmake --build "$build" --target eval-cli -j "$jobs"
# eval-cli has the engine linked in; the zip carries the engine's DLL for
# other programs.
if [ "$platform" = windows ]; then
  cmake --build "$build" --target evalcalc -j "$jobs"
  bash "$root/scripts/windows-zip.sh" "$build"
fi
# EVALCALC_CROSS_TESTS=0: eval-cli alone; =engine: eval-cli and the
# engine's test tables (scripts/test.sh, which compares eval-cli and runs
# the tables there).
tests=(extended_tests runtime_tests engine_tests library_tests)
case ${EVALCALC_CROSS_TESTS:-1} in
  0) exit 0 ;;
  engine) tests=(engine_tests) ;;
esac
# A test program that fails to build must not leave an older one for ctest.
for test in "${tests[@]}"; do
  rm -f "$build/bin/$test" "$build/bin/$test.js" "$build/bin/$test.wasm" "$build/bin/$test.exe" \
        "$build"/tests/*/"$test"\[*\]_tests.cmake
done
cmake --build "$build" --target "${tests[@]}" -j "$jobs" -- -k 0
