#!/usr/bin/env bash
# Packs the Windows build that scripts/build-cross.sh windows DIR made into
# DIR/evalcalc-VERSION-windows-x64.zip, one folder of that name holding
#   bin/eval-cli.exe, bin/evalcalc.dll   the program and the engine library
#   lib/libevalcalc.dll.a                the DLL's import library (mingw-w64)
#   include/evalcalc/                    the public headers
#   LICENSE
# The programs and DLLs go in without their debugging information. Each of
# them may load only DLLs that Windows itself has (the list below) or that
# lie beside it in bin/: the compiler's run time is linked in statically, and
# a DLL of it that crept in would be missing on the user's machine.
#
#   bash scripts/windows-zip.sh DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: bash scripts/windows-zip.sh DIR (a build folder of scripts/build-cross.sh windows)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
windows_dlls=(kernel32.dll msvcrt.dll advapi32.dll user32.dll)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "windows-zip: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=evalcalc-$version-windows-x64
stage=$build/zip/$name
rm -rf "$build/zip" "$build/$name.zip"
mkdir -p "$stage/bin" "$stage/lib" "$stage/include/evalcalc"
for file in eval-cli.exe evalcalc.dll; do
  x86_64-w64-mingw32-strip --strip-debug -o "$stage/bin/$file" "$build/bin/$file"
done
cp "$build/library/libevalcalc.dll.a" "$stage/lib/"
cp "$root/include/evalcalc/evalcalc.h" "$root/include/evalcalc/evalcalc.hpp" \
   "$root/include/evalcalc/types.hpp" "$stage/include/evalcalc/"
cp "$root/LICENSE" "$stage/"

missing=0
for file in "$stage"/bin/*; do
  while read -r dll; do
    lower=${dll,,}
    if [[ " ${windows_dlls[*]} " == *" $lower "* ]]; then
      continue
    fi
    if ! find "$stage/bin" -maxdepth 1 -iname "$dll" | grep -q .; then
      echo "windows-zip: $(basename "$file") needs $dll, which is neither Windows' own nor in the zip" >&2
      missing=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
((missing == 0)) || exit 1

(cd "$build/zip" && zip -q -X -r "$build/$name.zip" "$name")
echo "windows-zip: $build/$name.zip"
