#!/usr/bin/env bash
# Installs the Debian packages the project needs, by group:
#
#   bash scripts/setup.sh [GROUP...]         installs what those groups lack (no group: all)
#   bash scripts/setup.sh --list [GROUP...]  prints their packages, one a line, and installs nothing
#   bash scripts/setup.sh --groups           prints the groups' names
#
# Each script asks for the groups it needs: scripts/run-eval.sh only build
# and run, so that the evaluator's window opens without the test, benchmark,
# sanitizer, cross, web and packaging tools.
# Idempotent: packages already present are skipped, and apt is not touched
# at all when nothing is missing. An unknown group installs nothing (status 2).
set -euo pipefail

group_names=(build run test python package bench peers harden cross web)
declare -A groups=()
add() { local group=$1; shift; groups[$group]+=" $*"; }

# --- build: every native build of the engine, its library and eval-cli
add build cmake ninja-build g++ pkg-config
# eval-cli's line editing and history (EVALCALC_WITH_TERMINAL, on by default)
add build libedit-dev

# --- run: the windows, built and opened (scripts/run-eval.sh)
# windows, sound; the icons are drawn from SVG at build time; the font
# configuration that the windows load ahead of Qt
add run qt6-base-dev qt6-multimedia-dev qt6-svg-dev libfontconfig-dev
# the edit fields are laid out for the metrics of Liberation Sans
add run fonts-liberation

# --- test: the test suite (GoogleTest via CTest)
add test googletest libgtest-dev libgmock-dev
# window tests under a real X server, screenshots, fonts
add test xvfb xauth xdotool xclip imagemagick fonts-dejavu-core
# the end-to-end tests' window closer (Xlib)
add test libx11-dev
# the end-to-end sound tests: a private sound server with a null sink
add test pulseaudio pulseaudio-utils
# eval-cli's terminal and output tests
add test python3
# the accessibility test: the AT-SPI bus on a private D-Bus session, pyatspi
add test at-spi2-core dbus python3-pyatspi
# the C interface's API reference, which fails on an undocumented declaration
add test doxygen
# the library's consumer tests build its C example
add test gcc
# the sources' layout, checked against .clang-format (scripts/format.sh)
add test clang-format

# --- python: the engine library's Python module and the pip-built package
add python pybind11-dev python3-pybind11 python3-dev
# evaluate_many fills NumPy columns
add python python3-numpy
# pip builds and installs the package offline from the tree (pyproject.toml)
# in a venv over Debian's packages; the Dask example and its test run on a
# distributed LocalCluster over pandas; mypy checks a typed caller against
# the package's types
add python python3-dask python3-distributed python3-pandas python3-setuptools
add python python3-venv python3-pip python3-wheel mypy

# --- package: the Debian packages (scripts/build-packages.sh) and the checks
# of them and of an installed tree: dependencies, desktop entries, window
# icons, Debian's package checks, AppStream metainfo, manual pages
add package dpkg-dev file desktop-file-utils x11-utils lintian appstream man-db

# --- bench: building the benchmarks (EVALCALC_WITH_BENCH)
add bench libbenchmark-dev
# the peer parser, for its program in bench/ (built where it is installed)
add bench libmuparser-dev

# --- peers: what scripts/bench.sh runs against and measures with
# the peer desktop calculator, the plain X program (xcalc), the profilers
# for start-up, all under a private X server with the start-up timer (Xlib)
add peers speedcrunch x11-apps linux-perf strace xvfb xauth libx11-dev
# peak memory of a whole process (bench/eval_cli_memory.py)
add peers time
# the Python batch benchmark compares with simpleeval and asteval
add peers python3-simpleeval python3-asteval

# --- harden: sanitizer and fuzzing builds (scripts/harden.sh, scripts/tsan.sh)
add harden clang libclang-rt-14-dev

# --- cross: the engine on other platforms (scripts/build-cross.sh): arm64
# cross builds run under qemu, and WebAssembly built with emscripten and run
# under node; their test programs build GoogleTest from Debian's sources
add cross g++-aarch64-linux-gnu qemu-user emscripten node-acorn nodejs googletest

# --- web: the npm package and the web page (scripts/build-web.sh)
add web emscripten node-acorn nodejs
# the web package's tests drive the page in Debian's headless Chromium (npm
# cannot fetch a browser)
add web chromium
# npm, for the tests' node modules (see build-web.sh)
add web npm

# npm comes with NodeSource's nodejs; Debian's nodejs leaves it to a package
# of its own, which NodeSource's would conflict with. So npm counts as
# present when its command is.
declare -A present_as_command=([npm]=npm)

usage() {
  echo "usage: bash scripts/setup.sh [--list] [GROUP...] | --groups (groups: ${group_names[*]})" >&2
  exit 2
}

list_only=0
case ${1:-} in
  --groups) printf '%s\n' "${group_names[@]}"; exit 0 ;;
  --list) list_only=1; shift ;;
  -*) usage ;;
esac
wanted=("$@")
((${#wanted[@]})) || wanted=("${group_names[@]}")

packages=()
declare -A seen=()
for group in "${wanted[@]}"; do
  [ -n "${groups[$group]+set}" ] || { echo "setup: unknown group '$group'" >&2; usage; }
  for p in ${groups[$group]}; do
    [ -n "${seen[$p]+set}" ] && continue
    seen[$p]=1
    packages+=("$p")
  done
done

if ((list_only)); then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if [ -n "${present_as_command[$p]+set}" ]; then
    command -v "${present_as_command[$p]}" >/dev/null 2>&1 || missing+=("$p")
  elif ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
