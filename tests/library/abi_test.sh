#!/usr/bin/env bash
# The library exports its public interface and nothing else: its defined
# dynamic symbols, demangled, against the checked-in list.
#   abi_test.sh LIBRARY EXPECTED_LIST
set -euo pipefail
library=$1 expected=$2
actual=$(nm -D --defined-only -C "$library" | sed 's/^[0-9a-f]* [A-Za-z] //' | sort)
if ! diff <(grep -v '^#' "$expected" | sort) <(echo "$actual"); then
    echo "FAIL: exported symbols differ from $expected (< expected, > exported)"
    exit 1
fi
echo "PASS: $(echo "$actual" | wc -l) exported symbols, as listed"
