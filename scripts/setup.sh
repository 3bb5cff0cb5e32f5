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
#
# A package counts as present once dpkg has unpacked its files: its status
# is installed, unpacked, or installed with its triggers still to run
# (triggers-pending, triggers-awaited), whatever its selection (install,
# hold, deinstall). Half-installed and half-configured packages, ones that
# need reinstalling (reinstreq) and those with only configuration files
# left are installed again.
#   bash scripts/setup.sh --counts-as-installed 'install ok unpacked'   status 0 if so, 1 if not
#
# While another apt or dpkg holds the package manager's locks, setup.sh
# waits for them, saying so, up to EVALCALC_APT_LOCK_WAIT seconds (600).
set -euo pipefail

group_names=(build run test python package bench peers harden cross web windows
             cross-arm64 cross-i386 cross-armel cross-armhf cross-mips64el cross-ppc64el cross-s390x
             cross-riscv64 cross-wasm cross-windows)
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
# the source package and its build: debhelper with the CMake build system,
# dh-python for the Python module's dependencies, the packages' own tests
# (autopkgtest, run with the null runner on this machine).
add package debhelper dh-python autopkgtest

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

# --- cross-PLATFORM: the engine on another platform (scripts/build-cross.sh
# PLATFORM), one group each, so that a run that builds only some of them
# installs only theirs: Debian's cross compiler and qemu-user to run what it
# built, or emscripten and node for WebAssembly; their test programs build
# GoogleTest from Debian's sources.
add cross-arm64 g++-aarch64-linux-gnu qemu-user googletest
add cross-i386 g++-i686-linux-gnu qemu-user googletest
add cross-armel g++-arm-linux-gnueabi qemu-user googletest
add cross-armhf g++-arm-linux-gnueabihf qemu-user googletest
add cross-mips64el g++-mips64el-linux-gnuabi64 qemu-user googletest
add cross-ppc64el g++-powerpc64le-linux-gnu qemu-user googletest
add cross-s390x g++-s390x-linux-gnu qemu-user googletest
add cross-riscv64 g++-riscv64-linux-gnu qemu-user googletest
add cross-wasm emscripten node-acorn nodejs googletest
# --- cross: every one of them (Windows is the group windows)
for group in "${group_names[@]}"; do
  [[ $group != cross-* ]] || [ -z "${groups[$group]+set}" ] || add cross ${groups[$group]}
done

# --- windows: eval-cli, the engine's DLL and the test programs for Windows x64
# (scripts/build-cross.sh windows), built with mingw-w64 (its posix threads
# variant: std::thread and std::mutex) and run under wine; the zip of them;
# GoogleTest from Debian's sources; the locales' data, for the German locale
# that wine reads the Windows separator from (below)
add windows g++-mingw-w64-x86-64-posix wine wine64 zip unzip googletest locales
# the same, by the name scripts/test-platforms.sh asks for
add cross-windows ${groups[windows]}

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
  echo "usage: bash scripts/setup.sh [--list] [GROUP...] | --groups | --counts-as-installed STATUS" \
       "(groups: ${group_names[*]})" >&2
  exit 2
}

# dpkg-query's ${Status}: selection, error flag, status.
counts_as_installed() {
  local selection flag status extra
  read -r selection flag status extra <<<"$1"
  [ -z "$extra" ] && [ -n "$selection" ] && [ "$flag" = ok ] || return 1
  case $status in
    installed | unpacked | triggers-pending | triggers-awaited) return 0 ;;
    *) return 1 ;;
  esac
}

# The locks that apt-get and dpkg take (apt's lists and archives, dpkg's
# front end and database). Their holders are found in /proc/locks, which
# lists both fcntl() locks (apt, dpkg) and flock() ones, by device and inode.
apt_lock_files=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
                /var/cache/apt/archives/lock)
lock_holders() {
  local file dev inode major minor key pid
  for file in "${apt_lock_files[@]}"; do
    [ -e "$file" ] || continue
    read -r dev inode < <(stat -c '%d %i' "$file")
    major=$(( ((dev >> 8) & 0xfff) | ((dev >> 32) & ~0xfff) ))
    minor=$(( (dev & 0xff) | ((dev >> 12) & ~0xff) ))
    key=$(printf '%02x:%02x:%d' "$major" "$minor" "$inode")
    while read -r pid; do
      [ "$pid" = "$$" ] && continue
      echo "$file (process $pid: $(cat "/proc/$pid/comm" 2>/dev/null || echo '?'))"
    done < <(awk -v key="$key" '{ for (i = 1; i <= NF; i++) if ($i == key) print $(i - 1) }' /proc/locks |
             sort -u)
  done
}
# Waits until no other process holds a lock, up to EVALCALC_APT_LOCK_WAIT
# seconds; prints what it waits for at the start and every 30 seconds.
wait_for_apt_locks() {
  local limit=${EVALCALC_APT_LOCK_WAIT:-600} started=$SECONDS holders said=-30
  [[ $limit =~ ^[0-9]+$ ]] || { echo "setup: EVALCALC_APT_LOCK_WAIT '$limit' is no number of seconds" >&2; exit 2; }
  while holders=$(lock_holders) && [ -n "$holders" ]; do
    if ((SECONDS - started >= limit)); then
      echo "setup: gave up after $limit s waiting for the package manager's locks, held by:" >&2
      echo "$holders" | sed 's/^/  /' >&2
      exit 1
    fi
    if ((SECONDS - said >= 30)); then
      echo "setup: waiting for another apt or dpkg ($((SECONDS - started)) s of at most $limit s):" \
           "$(echo "$holders" | paste -sd ';' | sed 's/;/; /g')" >&2
      said=$SECONDS
    fi
    sleep 1
  done
  ((SECONDS - started == 0)) || echo "setup: the package manager's locks are free after $((SECONDS - started)) s" >&2
}

list_only=0
case ${1:-} in
  --groups) printf '%s\n' "${group_names[@]}"; exit 0 ;;
  --counts-as-installed) [ $# -eq 2 ] || usage; counts_as_installed "$2"; exit ;;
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

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
missing=()
for p in "${packages[@]}"; do
  if [ -n "${present_as_command[$p]+set}" ]; then
    command -v "${present_as_command[$p]}" >/dev/null 2>&1 || missing+=("$p")
  elif ! counts_as_installed "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  wait_for_apt_locks
  # apt waits too, should another one take the locks after the wait above.
  apt_wait=(-o "DPkg::Lock::Timeout=${EVALCALC_APT_LOCK_WAIT:-600}")
  "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" install -y \
    --no-install-recommends "${missing[@]}"
fi

# wine takes the Windows user's regional settings (the decimal separator
# among them) from LANG only for a locale that the C library has; the
# Windows tests ask for the German one.
if [ -n "${seen[wine]+set}" ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\{0,1\}8'; then
  echo "setup: making the locale de_DE.UTF-8 (wine's German regional settings)"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
