#!/usr/bin/env bash
# Programs and libraries search for libraries only in folders named relative
# to their own file ($ORIGIN), never in an empty entry, which is the current
# folder, and never through an RPATH entry.
#   runpath_test.sh BIN_DIR            the build tree's programs and libraries;
#                                      and a program started from a folder that
#                                      holds a library of a searched name (here
#                                      a broken libstdc++.so.6) does not load it
#   runpath_test.sh --installed ROOT   every ELF file below an installed tree:
#                                      each entry also names a folder of the
#                                      tree itself, none left from the build
set -uo pipefail
installed=0
if [ "${1:-}" = --installed ]; then
    installed=1
    shift
fi
top=$(realpath "$1")
failures=0 checked=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

if ((installed)); then
    mapfile -t files < <(find "$top" -type f | sort)
else
    files=("$top"/*)
fi
for file in "${files[@]}"; do
    [ -f "$file" ] && [ ! -L "$file" ] && [ "$(head -c 4 "$file" | tr -d '\0')" = $'\x7fELF' ] || continue
    checked=$((checked + 1))
    name=${file#"$top"/}
    dynamic=$(readelf -d "$file")
    grep -q '(RPATH)' <<<"$dynamic" && fail "$name: has an RPATH entry"
    grep -q '(RUNPATH)' <<<"$dynamic" || continue
    runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")
    IFS=: read -r -a entries <<<"$runpath:"
    for entry in "${entries[@]}"; do
        if [[ $entry != '$ORIGIN' && $entry != '$ORIGIN/'* ]]; then
            fail "$name: run path '$runpath' has the entry '$entry'"
            continue
        fi
        ((installed)) || continue
        folder=$(realpath -m "$(dirname "$file")/${entry#'$ORIGIN'}")
        [[ $folder == "$top" || $folder == "$top"/* ]] ||
            fail "$name: run path entry '$entry' leaves the tree ($folder)"
        [ -d "$folder" ] || fail "$name: run path entry '$entry' names no folder of the tree"
    done
done

if ((!installed)); then
    folder=$(mktemp -d)
    trap 'rm -rf "$folder"' EXIT
    echo 'not a library' >"$folder/libstdc++.so.6"
    shown=$(cd "$folder" && "$top/eval-cli" --decimal=. '1+2' 2>&1)
    [ "$shown" = 3 ] || fail "eval-cli started in a folder with a libstdc++.so.6 printed '$shown'"
fi

echo "$checked programs and libraries checked in $top, $failures failures"
[ "$checked" -gt 0 ] && [ "$failures" -eq 0 ]
