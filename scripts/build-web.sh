#!/usr/bin/env bash
# Builds the npm package `evalcalc` and the web page from the WebAssembly
# engine:
#
#   bash scripts/build-web.sh DIR
#
# writes DIR/evalcalc-VERSION.tgz (npm pack), DIR/page/ (open
# DIR/page/index.html in a browser, from the file itself or a server) and
# builds in DIR/wasm. Installs what it needs first: Debian's packages
# (scripts/setup.sh build web) and the node modules of web/package-lock.json from the
# npm registry (the tests' puppeteer-core and axe-core; the package itself
# depends on nothing). Nothing is fetched afterwards. Exits non-zero when a
# step fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ]; then
  echo "usage: bash scripts/build-web.sh DIR" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
web=$root/web
bash "$root/scripts/setup.sh" build web
if [ ! -d "$web/node_modules/puppeteer-core" ] || [ ! -d "$web/node_modules/axe-core" ] ||
   [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
  (cd "$web" && npm ci --no-audit --no-fund)
fi

# Emscripten's compiler is itself a node program; it finds Debian's acorn
# through NODE_PATH when the node on the path is not Debian's own.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
build=$out/wasm
# The package's module alone: no test programs (scripts/build-cross.sh wasm
# builds and runs those).
emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DEVALCALC_WITH_GUI=OFF -DEVALCALC_WITH_BENCH=OFF -DEVALCALC_WITH_TESTS=OFF -DEVALCALC_WITH_TERMINAL=OFF \
  -DEVALCALC_WITH_PYTHON=OFF -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >/dev/null
cmake --build "$build" --target evalcalc_web_module evalcalc_web_script -j "$(nproc)"

mkdir -p "$web/dist"
node "$web/tools/adapt-core.mjs" "$build/web/evalcalc-core.mjs" "$web/dist/evalcalc-core.mjs"

# The page: its own files, and the engine as one classic script (a page
# opened from a file may not load module scripts): the core, then the
# package's interface without its export, in a scope of their own, giving
# the page window.evalcalc.
rm -rf "$out/page"
mkdir -p "$out/page"
cp "$web/page/index.html" "$web/page/page.js" "$web/page/page.css" "$web/page/icon.svg" \
  "$web/page/manifest.webmanifest" "$out/page/"
{
  echo "// evalcalc $(node -p "require('$web/package.json').version"): the WebAssembly engine with its interface, for the page."
  echo "(function () {"
  cat "$build/web/evalcalc-core-script.js"
  grep -v '^export ' "$web/src/api.js"
  echo "window.evalcalc = evalcalcApi(createEvalcalcCore);"
  echo "})();"
} >"$out/page/evalcalc.js"
# The service worker's cache is named after the page's files, so that
# changed files make a new worker, which replaces the cache it finds.
page_version=$(cd "$out/page" && cat index.html page.js page.css icon.svg manifest.webmanifest evalcalc.js "$web/page/sw.js" |
  sha256sum | cut -c1-16)
sed "s/^const version = \"unbuilt\";\$/const version = \"$page_version\";/" "$web/page/sw.js" >"$out/page/sw.js"
grep -q "^const version = \"$page_version\";\$" "$out/page/sw.js"

rm -f "$out"/evalcalc-*.tgz
# The project's licence goes into the tarball beside the package's files.
cp "$root/LICENSE" "$web/LICENSE"
(cd "$web" && npm pack --pack-destination "$out" >/dev/null)
rm -f "$web/LICENSE"
tarball=$(ls "$out"/evalcalc-*.tgz)
# What a program that imports the package loads: its JavaScript with the
# WebAssembly inside.
size=$(cat "$web/index.js" "$web/src/api.js" "$web/dist/evalcalc-core.mjs" | gzip -9 | wc -c)
echo "build-web: $tarball ($(wc -c <"$tarball") bytes); JavaScript and WebAssembly $((size / 1024)) KB gzip ($size bytes)"
echo "build-web: the page in $out/page/index.html"
# The budget of what a page or program loads.
if [ "$size" -gt $((150 * 1024)) ]; then
  echo "build-web: over the budget of 150 KB gzip" >&2
  exit 1
fi
