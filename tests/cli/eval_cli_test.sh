#!/usr/bin/env bash
# eval-cli as scripts use it: output lines, table lines, exit status, usage.
set -u
cli=$1 version=$2
failures=0
passes=0

# check NAME EXPECTED_STATUS EXPECTED_STDOUT -- ARGS...   (stdin from $STDIN when set)
check() {
  local name=$1 want_status=$2 want_out=$3
  shift 4
  local out status
  if [ -n "${STDIN+x}" ]; then
    out=$(printf '%s' "$STDIN" | "$cli" "$@" 2>/dev/null); status=$?
  else
    out=$("$cli" "$@" 2>/dev/null </dev/null); status=$?
  fi
  if [ "$out" == "$want_out" ] && [ "$status" == "$want_status" ]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s: args [%s]\n  want status %s, output:\n%s\n  got status %s, output:\n%s\n' \
      "$name" "$*" "$want_status" "$want_out" "$status" "$out"
  fi
}

tab=$'\t'
STDIN=$'1+2+3+4+(1*2*3^(3-1)/18-1/2)\n' check "default text from stdin" 0 "10.5" -- --decimal=.
STDIN=$'1+1\r\n2)\n' check "stdin lines, CRLF, a failure" 1 $'2\nError: Wrong bracket placement!' -- --decimal=.
check "comma separator" 0 "10,5" -- --decimal=, '1+2+3+4+(1*2*3^(3-1)/18-1/2)'
check "outermost overflow: the engine's code, the fault last" 1 "0${tab}${tab}${tab}Floating point overflow" -- --table '10^308+10^308'
check "fault prints an empty line" 1 "" -- '10^308+10^308'
check "division by an error's zero" 1 "16${tab}${tab}${tab}" -- --table '4/2^3^2*5'
check "first build power overflow" 0 "0${tab}INF${tab}pow: OVERFLOW error${tab}" -- --table '10^400'
check "second build power overflow" 1 "16${tab}${tab}${tab}" -- --table --second-build '10^400'
check "code 16 shows an empty line" 1 "" -- '1/0'
check "leading minus is an expression" 0 "-4" -- '-2^2'
check "several arguments in order" 1 $'5\nError: Wrong syntax!\n5' -- --decimal=. '2+3' '5+' '5'
check "unknown option" 2 "" -- --bogus '1'
check "after -- everything is an expression" 1 "Error: Wrong syntax!" -- -- '--1'
check "version" 0 "eval-cli $version" -- --version
check "-V is --version" 0 "eval-cli $version" -- -V
check "version, expressions not evaluated" 0 "eval-cli $version" -- '1+1' --version
check "after -- --help is an expression" 1 "Error: Wrong syntax!" -- -- --help
check "unknown option before --help" 2 "" -- --bogus --help

# --help: status 0, the usage first, and a line for every option.
help=$("$cli" --help 2>/dev/null); status=$?
for want in "usage: eval-cli " "  --second-build " "  --decimal=SEP " "  --table " "  -h, --help " \
            "  -V, --version " "  -- " "  - " "Exit status:"; do
  if [ "$status" == 0 ] && grep -qF -- "$want" <<<"$help"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL --help: status %s, no line with [%s] in:\n%s\n' "$status" "$want" "$help"
  fi
done
[[ "$help" == "usage: eval-cli "* ]] ||
  { failures=$((failures + 1)); echo "FAIL --help does not begin with the usage"; }
[ "$("$cli" -h 2>&1)" == "$help" ] ||
  { failures=$((failures + 1)); echo "FAIL -h is not --help"; }

# The engine is linked into eval-cli, and libedit is loaded only for a
# session at a terminal: answering lines maps neither library. (Not for a
# WebAssembly eval-cli, which has no ELF header.)
if [ "$(head -c 4 "$cli" | tr -d '\0')" = $'\x7fELF' ] && command -v readelf >/dev/null; then
  needed=$(readelf -d "$cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  loaded=$(LD_DEBUG=files "$cli" --decimal=. '1+1' 2>&1 >/dev/null | grep -o 'file=[^ ]*' | sort -u)
  if grep -qE 'libevalcalc|libedit' <<<"$needed$loaded" || [ -z "$needed" ]; then
    failures=$((failures + 1))
    printf 'FAIL eval-cli needs or loads the engine library or libedit:\n%s\n%s\n' "$needed" "$loaded"
  else
    passes=$((passes + 1))
  fi
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
