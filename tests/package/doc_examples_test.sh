#!/usr/bin/env bash
# Every example of the documentation works as written:
# - each "$ command" of a manual page's EXAMPLES section, run with the built
#   programs first on the PATH, prints exactly the lines that follow it;
# - each expression that the prose of the README (outside its console
#   session), the manual pages, the package description and the AppStream
#   metainfo shows (a balanced run of numbers, operators, brackets and NAME(
#   calls) evaluates without error.
#   doc_examples_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1 build=$2
export PATH=$build/bin:$PATH LC_ALL=C.UTF-8
failures=0 transcripts=0 expressions=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

manuals=("$source_dir"/cli/*.1 "$source_dir"/desktop/man/*.1)

# roff's escapes for a minus and a backslash, as a reader of the page sees them.
plain() { sed -e 's/\\-/-/g' -e 's/\\e/\\/g' "$@"; }

check_transcript() {
    local page=$1 command=$2 wanted=$3 shown
    shown=$(bash -c "$command" 2>&1)
    transcripts=$((transcripts + 1))
    if [ "$shown" = "$wanted" ]; then
        echo "ok   $(basename "$page"): \$ $command"
    else
        fail "$(basename "$page"): \$ $command"$'\n'"  printed: $shown"$'\n'"  page says: $wanted"
    fi
}

for page in "${manuals[@]}"; do
    command='' wanted='' in_examples=0 in_block=0
    while IFS= read -r line; do
        case $line in
            .SH\ EXAMPLES*) in_examples=1; continue ;;
            .SH*) in_examples=0; continue ;;
        esac
        [ "$in_examples" = 1 ] || continue
        case $line in
            .nf) in_block=1; continue ;;
            .fi)
                in_block=0
                [ -n "$command" ] && check_transcript "$page" "$command" "$wanted"
                command='' wanted=''
                continue ;;
        esac
        [ "$in_block" = 1 ] || continue
        if [[ $line == '$ '* ]]; then
            [ -n "$command" ] && check_transcript "$page" "$command" "$wanted"
            command=${line#\$ } wanted=''
        else
            wanted+=${wanted:+$'\n'}$line
        fi
    done < <(plain "$page")
done

# The expressions in running text.
balanced() {
    local text=$1 depth=0 i
    for ((i = 0; i < ${#text}; i++)); do
        case ${text:i:1} in
            '(') depth=$((depth + 1)) ;;
            ')') depth=$((depth - 1)); [ "$depth" -ge 0 ] || return 1 ;;
        esac
    done
    [ "$depth" -eq 0 ]
}
expression_pattern='([0-9][0-9.]*|[A-Z]+\(|\()([0-9.]|[A-Z]+\(?|[-+*/^()])*'
documents() {
    # The README's console session, errors included, is the README test's.
    sed '/^```console$/,/^```$/d' "$source_dir/README.md"
    plain "${manuals[@]}"
    # The packages' descriptions, their extended lines.
    sed -n 's/^ \([^ ].*\)$/\1/p' "$source_dir/debian/control"
    cat "$build"/desktop/metainfo/*.metainfo.xml
}
bare_word='[A-Z]{2,}([^A-Z(]|$)'
declare -A seen
while IFS= read -r candidate; do
    # A full stop or a closing bracket of the sentence may follow the example.
    candidate=${candidate%.}
    while [[ $candidate == *')' ]] && ! balanced "$candidate"; do candidate=${candidate%)}; done
    [[ $candidate =~ [-+*/^] || $candidate =~ [A-Z]\( ]] || continue
    [[ $candidate =~ [0-9] ]] || continue
    # Every name takes its bracket: a word in capitals without one is prose,
    # such as "(UTF-8)".
    [[ $candidate =~ $bare_word ]] && continue
    balanced "$candidate" || continue
    # "1/X" names a button, it is no example.
    case $candidate in *[0-9] | *')') ;; *) continue ;; esac
    [ -z "${seen[$candidate]:-}" ] || continue
    seen[$candidate]=1
    expressions=$((expressions + 1))
    shown=$(eval-cli --decimal=. "$candidate" 2>&1)
    status=$?
    if [ "$status" -eq 0 ] && [ -n "$shown" ]; then
        echo "ok   $candidate = $shown"
    else
        fail "the documented expression '$candidate' shows '$shown' (exit status $status)"
    fi
# A date and time given to --clock (2024-02-29T13:45:30) is no expression.
done < <(documents | sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+//g' | grep -oE "$expression_pattern" |
         sort -u)

echo "$transcripts transcripts and $expressions expressions checked, $failures failures"
[ "$transcripts" -gt 0 ] && [ "$expressions" -gt 0 ] && [ "$failures" -eq 0 ]
