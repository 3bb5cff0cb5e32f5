#!/usr/bin/env bash
# The build tree's programs and libraries search for libraries only in
# folders named relative to their own file ($ORIGIN), never in an empty
# entry, which is the current folder; and a program started from a folder
# that holds a library of a searched name (here a broken libstdc++.so.6)
# does not load it.
#   runpath_test.sh BIN_DIR
set -uo pipefail
bin=$(realpath "$1")
failures=0 checked=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

for file in "$bin"/*; do
    [ -f "$file" ] && [ "$(head -c 4 "$file")" = $'\x7fELF' ] || continue
    checked=$((checked + 1))
    dynamic=$(readelf -d "$file")
    grep -q '(RPATH)' <<<"$dynamic" && fail "$(basename "$file"): has an RPATH entry"
    runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")
    grep -q '(RUNPATH)' <<<"$dynamic" || continue
    IFS=: read -r -a entries <<<"$runpath:"
    for entry in "${entries[@]}"; do
        [[ $entry == '$ORIGIN' || $entry == '$ORIGIN/'* ]] ||
            fail "$(basename "$file"): run path '$runpath' has the entry '$entry'"
    done
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
echo 'not a library' >"$folder/libstdc++.so.6"
shown=$(cd "$folder" && "$bin/eval-cli" --decimal=. '1+2' 2>&1)
[ "$shown" = 3 ] || fail "eval-cli started in a folder with a libstdc++.so.6 printed '$shown'"

echo "$checked programs and libraries checked, $failures failures"
[ "$checked" -gt 0 ] && [ "$failures" -eq 0 ]
