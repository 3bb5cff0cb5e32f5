#!/usr/bin/env bash
# pip builds the package from a copy of the tree, offline, in a fresh venv
# over Debian's packages: install, import, evaluate, mypy against the
# installed package, and a wheel with the same layout. The extension must
# carry the engine itself (no libevalcalc).
#   pip_test.sh SOURCE_DIR WORK_DIR TYPED_CALLER_TEST
set -euo pipefail
source=$1 work=$(realpath -m "$2") typed=$3
rm -rf "$work"
mkdir -p "$work/tree"
unset PYTHONPATH
# The tree as it stands, without build folders: tracked files and new ones.
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source" && git ls-files --cached --others --exclude-standard -z |
        tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$work/tree"
else
    cp -r "$source"/. "$work/tree"
    rm -rf "$work"/tree/build*
fi
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
python=$work/venv/bin/python
(cd "$work/tree" && "$python" -m pip install --no-build-isolation --no-index . >"$work/install.log" 2>&1) ||
    { cat "$work/install.log"; echo "FAIL: pip install"; exit 1; }
cd "$work"
"$python" - <<'PY'
import os, subprocess, sys
import evalcalc
site = os.path.dirname(evalcalc.__file__)
assert site.startswith(sys.prefix), site
names = sorted(os.listdir(site))
print("installed:", site, names)
for name in ("__init__.py", "__init__.pyi", "py.typed"):
    assert name in names, name
extension = [n for n in names if n.startswith("_evalcalc.") and n.endswith(".so")]
assert len(extension) == 1, names
linked = subprocess.run(["ldd", os.path.join(site, extension[0])], capture_output=True,
                        text=True, check=True).stdout
assert "libevalcalc" not in linked, linked
assert evalcalc.evaluate("1+2+3+4+(1*2*3^(3-1)/18-1/2)") == 10.5
outcome = evalcalc.Evaluator("first").evaluate("SQR(-1)+LOG(0)")
assert [b.text for b in outcome.boxes] == ["sqrt: DOMAIN error", "log: SING error"], outcome
batch = evalcalc.Evaluator("second", ",").evaluate_many(["1/4", "2)", "SQR(-1)"], threads=2)
assert batch.texts == ["0,25", "Error: Wrong bracket placement!", ""], batch.texts
assert list(batch.codes) == [0, 8, 16], batch.codes
from importlib.metadata import version
assert version("evalcalc") == evalcalc.__version__, (version("evalcalc"), evalcalc.__version__)
print("evalcalc", evalcalc.__version__, "works from the venv")
PY
bash "$typed" "$python"
(cd "$work/tree" && "$python" -m pip wheel --no-build-isolation --no-index --no-deps -w "$work/wheels" . \
    >"$work/wheel.log" 2>&1) || { cat "$work/wheel.log"; echo "FAIL: pip wheel"; exit 1; }
wheel=$(ls "$work"/wheels/evalcalc-*.whl)
contents=$("$python" -m zipfile -l "$wheel")
for name in evalcalc/__init__.py evalcalc/__init__.pyi evalcalc/py.typed evalcalc/_evalcalc.cpython; do
    grep -q "$name" <<<"$contents" || { echo "$contents"; echo "FAIL: $name not in $wheel"; exit 1; }
done
echo "PASS: pip installed and built $(basename "$wheel")"
