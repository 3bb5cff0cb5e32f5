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

# Long and deeply nested texts, which mutation from short seeds does not
# reach in any campaign: nesting just below, at and above the limit (1000),
# and sums, products and mixes of about 60 KB (the campaign's longest input
# is 64 KiB).
repeat() { local i; for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done; }
long=$out/evaluate
{ repeat '(' 999; printf '1+2'; repeat ')' 999; } >"$long/nested-999"
{ repeat '(' 1000; printf '1+2'; repeat ')' 1000; } >"$long/nested-1000"
{ repeat '(' 1001; printf '1+2'; repeat ')' 1001; } >"$long/nested-1001"
{ repeat 'ABS(' 1001; printf '1'; repeat ')' 1001; } >"$long/nested-calls-1001"
{ repeat '2^(' 600; printf '1'; repeat ')' 600; } >"$long/nested-powers-600"
{ repeat '1+' 30000; printf '1'; } >"$long/sum-60k"
{ repeat '1,0001*' 8500; printf '1'; } >"$long/product-60k"
{ repeat 'SIN(1,5)+(2*3^2-4/5)*COS(0.5)-' 2000; printf '1'; } >"$long/mix-60k"
{ repeat '9' 400; printf '^0,5'; } >"$long/infinite-literal-power"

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

# The guarded arithmetic's inputs are two doubles' bit patterns, little
# endian: the largest finite number and 2, 1 and 0, 0 and 0, infinity and
# infinity, not-a-number and 1, -2 and 0.5.
mkdir -p "$out/guarded_arithmetic"
while read -r name first second; do
  printf "$first$second" >"$out/guarded_arithmetic/$name"
done <<'PAIRS'
max-2 \xff\xff\xff\xff\xff\xff\xef\x7f \x00\x00\x00\x00\x00\x00\x00\x40
one-zero \x00\x00\x00\x00\x00\x00\xf0\x3f \x00\x00\x00\x00\x00\x00\x00\x00
zero-zero \x00\x00\x00\x00\x00\x00\x00\x00 \x00\x00\x00\x00\x00\x00\x00\x00
inf-inf \x00\x00\x00\x00\x00\x00\xf0\x7f \x00\x00\x00\x00\x00\x00\xf0\x7f
nan-one \x00\x00\x00\x00\x00\x00\xf8\x7f \x00\x00\x00\x00\x00\x00\xf0\x3f
minus2-half \x00\x00\x00\x00\x00\x00\x00\xc0 \x00\x00\x00\x00\x00\x00\xe0\x3f
PAIRS

grep -v '^#' "$root/fuzz/seeds/history.txt" | write_corpus history
grep -v '^#' "$root/fuzz/seeds/cli_lines.txt" | write_corpus cli_lines
grep -v '^#' "$root/fuzz/seeds/c_interface.txt" | write_corpus c_interface

mkdir -p "$out/wave_file"
if [ -n "$sounds" ] && [ -d "$sounds" ]; then
  find "$sounds" -maxdepth 1 -type f -iname '*.wav' -exec cp {} "$out/wave_file/" \;
fi
printf 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00' \
  >"$out/wave_file/empty-pcm16"
# Headers that once crashed or leaked inside the audio stack when played:
# 10 Hz (the sink's period rounded to 0 bytes) and 28 channels of 8 bits.
wave_header() {  # ENCODING CHANNELS RATE BITS, then 400 bytes of samples
  python3 -c 'import struct, sys
e, c, r, b = map(int, sys.argv[1:])
f = c * b // 8
sys.stdout.buffer.write(b"RIFF" + struct.pack("<I", 436) + b"WAVEfmt " +
    struct.pack("<IHHIIHH", 16, e, c, r, r * f, f, b) + b"data" + struct.pack("<I", 400) +
    bytes(range(200)) * 2)' "$@"
}
wave_header 1 1 10 16 >"$out/wave_file/rate-10hz"
wave_header 1 28 8000 8 >"$out/wave_file/channels-28"
wave_header 1 2 192000 16 >"$out/wave_file/rate-192khz"
wave_header 3 2 48000 32 >"$out/wave_file/float-stereo"
# The played target starts from the same files.
cp -r "$out/wave_file" "$out/sound"

for dir in "$out"/*/; do
  echo "seeds: $(find "$dir" -type f | wc -l) in $dir"
done
