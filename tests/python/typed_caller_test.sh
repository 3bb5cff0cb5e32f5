#!/usr/bin/env bash
# Runs Debian's mypy over typed_caller.py against the package that PYTHON
# imports (the build tree's, or a venv's) and expects exactly the errors
# that its lines announce with "# type error: CODE".
#   typed_caller_test.sh PYTHON [CALLER]
set -euo pipefail
python=$1
caller=${2:-$(dirname "$0")/typed_caller.py}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$caller" "$work/typed_caller.py"
# The package's folder, as the given interpreter finds it: mypy reads its
# __init__.pyi and py.typed there.
package=$("$python" -c 'import evalcalc, os; print(os.path.dirname(evalcalc.__file__))')
echo "checking against $package"
[ -f "$package/py.typed" ] || { echo "FAIL: no py.typed in $package"; exit 1; }
cd "$work"
set +e
MYPYPATH= mypy --python-executable "$python" --no-incremental --cache-dir=/dev/null \
    --strict --show-error-codes --no-error-summary --hide-error-context typed_caller.py >mypy.out 2>&1
status=$?
set -e
# "file:LINE: error: ... [CODE]" against "LINE CODE" of the announced lines.
sed -n 's/^typed_caller\.py:\([0-9]*\): error: .*\[\([a-z-]*\)\]$/\1 \2/p' mypy.out | sort -u >got
grep -nE '# type error: [a-z-]+$' typed_caller.py | sed 's/^\([0-9]*\):.*# type error: \([a-z-]*\).*/\1 \2/' | sort -u >want
if [ "$status" -ne 1 ] || ! diff want got || grep -v '^typed_caller\.py:[0-9]*: error: ' mypy.out | grep -q .; then
    echo "FAIL: mypy (status $status) did not give exactly the announced errors:"
    cat mypy.out
    exit 1
fi
echo "PASS: mypy gave exactly the $(wc -l <want) announced errors"
