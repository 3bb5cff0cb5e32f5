#!/usr/bin/env bash
# Builds the engine, its library, eval-cli and the engine's test programs for
# another platform:
#
#   bash scripts/build-cross.sh arm64 DIR   DIR/bin/eval-cli, run by qemu-aarch64
#   bash scripts/build-cross.sh wasm DIR    DIR/bin/eval-cli.js, run by node
#   bash scripts/build-cross.sh windows DIR DIR/bin/eval-cli.exe and evalcalc.dll,
#                                           run by wine, and their zip
#                                           DIR/evalcalc-VERSION-windows-x64.zip
#
# Then `ctest --test-dir DIR` runs the test programs through the emulator.
# Exits non-zero when eval-cli or one of the test programs did not build.
# Without the windows, benchmarks, eval-cli's terminal mode and Python.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ] || { [ "$1" != arm64 ] && [ "$1" != wasm ] && [ "$1" != windows ]; }; then
  echo "usage: bash scripts/build-cross.sh arm64|wasm|windows DIR" >&2
  exit 2
fi
platform=$1 build=$2
if [ "$platform" = windows ]; then
  bash "$root/scripts/setup.sh" build windows
else
  bash "$root/scripts/setup.sh" build cross
fi
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEVALCALC_WITH_GUI=OFF -DEVALCALC_WITH_BENCH=OFF
        -DEVALCALC_WITH_TERMINAL=OFF -DEVALCALC_WITH_PYTHON=OFF)
case $platform in
  arm64)
    cmake -S "$root" -B "$build" "${common[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" >/dev/null ;;
  wasm)
    # Emscripten's compiler is itself a node program; it finds Debian's acorn
    # through NODE_PATH when the node on the path is not Debian's own.
    export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
    node=$(command -v node)
    emcmake cmake -S "$root" -B "$build" "${common[@]}" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$node" >/dev/null ;;
  windows)
    # mingw-w64's maths functions differ from glibc's in the last bit, so
    # the engine computes with the software ones (EVALCALC_SOFT_EXTENDED),
    # as amd64 Linux answers. The engine library is a DLL beside
    # eval-cli.exe; -i reads plain lines, which the console edits itself.
    # Wine runs in a prefix of the build's own, made once (a minute or so).
    mkdir -p "$build"
    build=$(cd "$build" && pwd)
    export WINEPREFIX=${WINEPREFIX:-$build/wine} WINEDEBUG=-all
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
    cmake -S "$root" -B "$build" "${common[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
      -DEVALCALC_SOFT_EXTENDED=ON -DEVALCALC_STATIC_LIBRARY=OFF -DEVALCALC_PLAIN_PROMPT=ON \
      "-DCMAKE_CROSSCOMPILING_EMULATOR=env;WINEPREFIX=$WINEPREFIX;WINEDEBUG=-all;$(command -v wine)" \
      >/dev/null ;;
esac
# eval-cli first: a test program that does not build for the platform
# leaves it usable. Then as many of the test programs as build (-k 0).
cmake --build "$build" --target eval-cli -j "$(nproc)"
[ "$platform" != windows ] || bash "$root/scripts/windows-zip.sh" "$build"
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
cmake --build "$build" --target "${tests[@]}" -j "$(nproc)" -- -k 0
