#!/usr/bin/env bash
# Installs the library, its development files and its Python module (and
# nothing else) into a fresh prefix, builds the C and C++ examples installed
# there (the source tree's, EXAMPLES_DIR) against that prefix through the
# CMake package and through pkg-config, runs them, and runs the Python
# example with the prefix on PYTHONPATH.
#   consumer_test.sh BUILD_DIR EXAMPLES_DIR WORK_DIR [PYTHON PROJECT_VERSION]
# Environment: EVALCALC_LIBDIR, EVALCALC_DOCDIR and EVALCALC_PYTHON_DIR, the
# build's library, documentation and Python folders below the prefix.
set -euo pipefail
build=$1 source_examples=$2 work=$3 python=${4:-} version=${5:-}
libdir=${EVALCALC_LIBDIR:?} docdir=${EVALCALC_DOCDIR:?}
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
for component in library development python; do
    cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done
examples=$prefix/$docdir/examples
diff -r -x __pycache__ "$source_examples" "$examples" || { echo "FAIL the installed examples differ from $source_examples"; exit 1; }

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
expect() {  # expect NAME EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then echo "$3"; else fail "$1: got"$'\n'"$3"$'\n'"expected"$'\n'"$2"; fi
}

expected_c='1+2+3+4+(1*2*3^(3-1)/18-1/2) -> 10.5 (code 0)
SQR(-1) -> NAN (code 0)
2) -> Error: Wrong bracket placement! (code 8)'
expected_cpp='1/4 -> 0,25 (code 0)
SQR(-1) ->  (code 16)
10^308+10^308 ->  (code 0)
  fault: Floating point overflow'

for way in package pkg-config; do
    out=$work/examples-$way
    options=(-DCMAKE_PREFIX_PATH="$prefix")
    [ "$way" = pkg-config ] && options=(-DWITH_PKG_CONFIG=ON)
    PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig cmake -S "$examples" -B "$out" "${options[@]}" \
        >"$out.log" 2>&1 || { cat "$out.log"; fail "$way: configure"; continue; }
    cmake --build "$out" >>"$out.log" 2>&1 || { cat "$out.log"; fail "$way: build"; continue; }
    echo "== $way: C example"
    expect "$way C" "$expected_c" "$("$out/evaluate_c" '1+2+3+4+(1*2*3^(3-1)/18-1/2)' 'SQR(-1)' '2)' || true)"
    echo "== $way: C++ example"
    expect "$way C++" "$expected_cpp" "$("$out/evaluate_cpp" '1/4' 'SQR(-1)' '10^308+10^308' || true)"
    # The programs found the installed library, not the build tree's.
    # grep -q would stop reading early and, under pipefail, fail ldd with SIGPIPE.
    loads=$(ldd "$out/evaluate_c")
    grep -q "$prefix/$libdir/libevalcalc.so.1" <<<"$loads" ||
        fail "$way: evaluate_c does not load the installed library: $(grep evalcalc <<<"$loads")"
done

if [ -n "$python" ]; then
    echo "== Python example"
    site=$prefix/${EVALCALC_PYTHON_DIR:?}
    PYTHONPATH=$site "$python" -c 'import evalcalc' || fail "python: import evalcalc"
    expected_py='first  SQR(-1) -> NAN (code 0) sqrt: DOMAIN error
second SQR(-1) ->  (code 16)
first  1.5*2 -> 3 (code 0)
second 1.5*2 -> 3 (code 0)
format_number: 0,666666666666667 '"$version"
    expect python "$expected_py" "$(PYTHONPATH=$site "$python" "$examples/evaluate.py" 'SQR(-1)' '1.5*2')"
    for file in __init__.py __init__.pyi py.typed; do
        [ -f "$site/evalcalc/$file" ] || fail "python: no $file in the package"
    done
fi
[ "$failures" -eq 0 ] && echo "PASS: examples built and run against $prefix"
