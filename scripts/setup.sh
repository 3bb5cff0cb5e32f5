#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: packages already present are skipped, and apt is not touched
# at all when nothing is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # peak memory of a whole process (bench/eval_cli_memory.py)
  time
  # windows, sound; the icons are drawn from SVG at build time; the font
  # configuration that the windows load ahead of Qt
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev libfontconfig-dev
  # window tests under a real X server, screenshots, fonts
  xvfb xauth xdotool xclip imagemagick fonts-liberation fonts-dejavu-core
  # the end-to-end tests' window closer (Xlib)
  libx11-dev
  # the end-to-end sound tests: a private sound server with a null sink
  pulseaudio pulseaudio-utils
  # eval-cli's line editing and history; its terminal and output tests
  libedit-dev python3
  # the Debian package and its tests: dependencies, desktop entries, window
  # icons, Debian's package checks, AppStream metainfo, manual pages
  dpkg-dev file desktop-file-utils x11-utils lintian appstream man-db
  # the accessibility test: the AT-SPI bus on a private D-Bus session, pyatspi
  at-spi2-core dbus python3-pyatspi
  # the engine library's Python module and its consumer tests (C examples)
  pybind11-dev python3-pybind11 python3-dev gcc
  # the Python package: pip builds and installs it offline from the tree
  # (pyproject.toml) in a venv over Debian's packages; its batch call fills
  # NumPy columns, the Dask example and its test run on a distributed
  # LocalCluster over pandas; mypy checks a typed caller against the
  # package's types; the batch benchmark compares with simpleeval and asteval
  python3-dask python3-distributed python3-pandas python3-numpy python3-setuptools
  python3-venv python3-pip python3-wheel mypy python3-simpleeval python3-asteval
  # the C interface's API reference, which fails on an undocumented declaration
  doxygen
  # sanitizer and fuzzing builds (scripts/harden.sh)
  clang libclang-rt-14-dev
  # benchmarks only (scripts/bench.sh): the peer parser, the peer desktop
  # calculator, the plain X program, and the profilers for start-up
  libmuparser-dev speedcrunch x11-apps linux-perf strace
  # the engine on other platforms: arm64 cross builds run under qemu, and
  # WebAssembly built with emscripten and run under node
  g++-aarch64-linux-gnu qemu-user emscripten node-acorn nodejs
  # the web package's tests drive the page in Debian's headless Chromium (npm
  # cannot fetch a browser; npm itself comes with node, see build-web.sh)
  chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# npm comes with NodeSource's nodejs; Debian's nodejs leaves it to a package
# of its own, which NodeSource's would conflict with.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
