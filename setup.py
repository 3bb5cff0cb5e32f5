"""The extension evalcalc._evalcalc for pip (pyproject.toml): the binding and
the engine's sources in one shared object, compiled as CMake compiles them
(C++20, IEEE results rounded as each operation says)."""

import re
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

root = Path(__file__).resolve().parent


def project_version() -> str:
    text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(evalcalc VERSION ([0-9.]+)", text)
    if not found:
        raise RuntimeError("CMakeLists.txt names no project version")
    return found.group(1)


def sources() -> list:
    # Relative paths: setuptools refuses absolute ones in the sdist.
    files = ["library/Batch.cpp", "library/Context.cpp", "library/Hints.cpp", "library/Utf8.cpp"]
    for folder in ("python", "extended", "runtime", "engine"):
        files += sorted(str(p.relative_to(root)) for p in (root / folder).glob("*.cpp"))
    return files


extension = Pybind11Extension(
    "evalcalc._evalcalc",
    sources(),
    include_dirs=[str(root), str(root / "include")],
    cxx_std=20,
    # Every result must be the IEEE one, rounded as the operation says: no
    # fast maths and no contracted multiply-add (as in CMakeLists.txt).
    extra_compile_args=["-frounding-math", "-fno-fast-math", "-ffp-contract=off",
                        "-falign-loops=32"],
)

# Two compilers at a time (EVALCALC_BUILD_JOBS to change).
ParallelCompile("EVALCALC_BUILD_JOBS", default=2).install()

setup(version=project_version(), ext_modules=[extension], cmdclass={"build_ext": build_ext})
