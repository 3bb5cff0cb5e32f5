#!/usr/bin/env bash
# Which of dpkg's package states scripts/setup.sh counts as installed
# (--counts-as-installed): the table's second column, yes or no, for the
# ${Status} of dpkg-query in the first.
#   setup_status_test.sh SOURCE_DIR
set -uo pipefail
setup=$1/scripts/setup.sh
failures=0 rows=0
while IFS='|' read -r status expected; do
    [[ -z $status || $status == '#'* ]] && continue
    rows=$((rows + 1))
    if bash "$setup" --counts-as-installed "$status"; then actual=yes; else actual=no; fi
    if [ "$actual" != "$expected" ]; then
        echo "FAIL '$status': counted $actual, expected $expected"
        failures=$((failures + 1))
    fi
done <<'TABLE'
# files unpacked, configured or with triggers still to run
install ok installed|yes
install ok unpacked|yes
install ok triggers-pending|yes
install ok triggers-awaited|yes
# a package on hold or marked for removal is still there
hold ok installed|yes
deinstall ok installed|yes
# a failed or interrupted unpack or configuration: installed again
install ok half-installed|no
install ok half-configured|no
install reinstreq half-installed|no
install reinstreq unpacked|no
# removed, or never installed
deinstall ok config-files|no
purge ok not-installed|no
unknown ok not-installed|no
# what dpkg-query prints for a package it does not know, and malformed input
|no
install ok|no
install ok installed extra|no
TABLE
echo "$rows states, $failures failures"
[ "$rows" -gt 0 ] && [ "$failures" -eq 0 ]
