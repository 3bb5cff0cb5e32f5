#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora into OUT/<target>/, one file per
# input: the texts of the test tables (the first string of every table row,
# {"..." or ROW("...", and every text handed to Evaluate in the tests), plus the hand-picked
# inputs in fuzz/seeds/; for the wave reader, the sound files of a build.
# usage: seeds.sh OUT [SOUNDS_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
sounds=${2:-}

# C++ string literals at the places named by PATTERN in FILES, unescaped.
literals() {
  local pattern=$1
  shift
  grep -ohE "$pattern\"([^\"\\\\]|\\\\.)*\"" "$@" 2>/dev/null |
    sed -E "s/^$pattern\"//; s/\"\$//; s/\\\\\"/\"/g" || true
}

# One corpus file per line of standard input; \t, \xHH and \\ are unescaped.
write_corpus() {
  local dir=$out/$1 line
  mkdir -p "$dir"
  while IFS= read -r line; do
    local file
    file=$dir/$(printf '%s' "$line" | md5sum | cut -c1-16)
    printf '%b' "$line" >"$file"
  done
}

mapfile -t engine_tests < <(find "$root/tests/engine" "$root/tests/eval_window" \
  "$root/tests/runtime" -name '*.cpp' ! -name 'Hostile*' ! -name 'Number*')
{
  literals '(\{|ROW\()' "${engine_tests[@]}"
  literals 'Evaluate\(' "${engine_tests[@]}"
  cat "$root/fuzz/seeds/evaluate.txt"
} | write_corpus evaluate

mapfile -t number_tests < <(find "$root/tests/runtime" -name 'Number*.cpp')
{
  literals '\{' "${number_tests[@]}"
  cat "$root/fuzz/seeds/number_text.txt"
} | write_corpus number_text

grep -v '^#' "$root/fuzz/seeds/format_number.txt" | write_corpus format_number

# The calculator's inputs begin with a byte of flags (bit 0 the second
# build, bit 1 pasting first): typed steps of the tests as "\x00...", their
# clipboards as "\x02...".
mapfile -t calculator_tests < <(find "$root/tests/calculator" -name '*.cpp')
{
  grep -ohE 'type:[^ "]*' "${calculator_tests[@]}" | sed -E 's/^type:/\\x00/'
  literals '\{' "${calculator_tests[@]}" | sed -E 's/^/\\x02/'
  grep -v '^#' "$root/fuzz/seeds/calculator.txt"
} | write_corpus calculator

mkdir -p "$out/wave_file"
if [ -n "$sounds" ] && [ -d "$sounds" ]; then
  find "$sounds" -maxdepth 1 -type f -iname '*.wav' -exec cp {} "$out/wave_file/" \;
fi
printf 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00' \
  >"$out/wave_file/empty-pcm16"

for dir in "$out"/*/; do
  echo "seeds: $(find "$dir" -type f | wc -l) in $dir"
done
