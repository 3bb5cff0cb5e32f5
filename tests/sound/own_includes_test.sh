#!/usr/bin/env bash
# The sound library stands on its own: its files include each other, Qt,
# the standard library and the system's headers, and nothing of the
# project's other folders.
#   own_includes_test.sh SOUND_FOLDER PROJECT_FOLDER
set -u
sound=$1 project=$2
# Every top-level folder of the project but sound/ itself.
others=$(cd "$project" && find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name sound -printf '%f\n' | paste -sd '|')
files=("$sound"/*.h "$sound"/*.cpp)
directive='#[[:space:]]*include[[:space:]]*'
stray=$(
    grep -nE "^[[:space:]]*$directive\"" "${files[@]}" | grep -vE ":[0-9]+:[[:space:]]*$directive\"sound/"
    grep -nE "^[[:space:]]*$directive<(evalcalc|$others)/" "${files[@]}"
)
if [ -n "$stray" ]; then
    echo "FAIL: the sound library includes from outside sound/:"
    echo "$stray"
    exit 1
fi
echo "PASS: ${#files[@]} files of sound/ include only sound/, Qt and the system's headers"
