#!/usr/bin/env bash
# The API reference of evalcalc.h builds with no doxygen warning; and the
# same settings do fail on a copy of the header with one undocumented
# declaration added, so that a clean run means every declaration is
# documented.
#   api_reference_test.sh DOXYGEN DOXYFILE HEADER WORK_DIR
set -euo pipefail
doxygen=$1 doxyfile=$2 header=$3 work=$4
rm -rf "$work"
mkdir -p "$work/real" "$work/control/evalcalc"
run() {  # run OUTPUT_DIR INPUT
    { cat "$doxyfile"; echo "OUTPUT_DIRECTORY = $1"; echo "INPUT = $2"
      echo "WARN_LOGFILE = $1/warnings.log"; } >"$1/Doxyfile"
    (cd "$1" && "$doxygen" Doxyfile >"$1/doxygen.out" 2>&1)
}
if ! run "$work/real" "$header" || [ -s "$work/real/warnings.log" ]; then
    cat "$work/real/doxygen.out" "$work/real/warnings.log" 2>/dev/null
    echo "FAIL: doxygen warned on $header"
    exit 1
fi
[ -f "$work/real/html/evalcalc_8h.html" ] || { echo "FAIL: no page for evalcalc.h"; exit 1; }
sed 's|^EVALCALC_API const char\* evalcalc_version(void);|&\nEVALCALC_API int evalcalc_undocumented(int x);|' \
    "$header" >"$work/control/evalcalc/evalcalc.h"
grep -q evalcalc_undocumented "$work/control/evalcalc/evalcalc.h"
if run "$work/control" "$work/control/evalcalc/evalcalc.h" ||
    ! grep -q evalcalc_undocumented "$work/control/warnings.log"; then
    echo "FAIL: an undocumented declaration passed"
    exit 1
fi
echo "PASS: every declaration of evalcalc.h documented; an undocumented one fails"
