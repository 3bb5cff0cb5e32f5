#!/usr/bin/env bash
# scripts/setup.sh's groups: each one lists its packages; all of them
# together are what setup.sh installs without a group; an unknown group is
# refused; every group a script asks for exists; and what scripts/run-eval.sh
# asks for (building and opening the window) leaves out the sanitizer,
# benchmark, packaging, test and cross tools. Where apt knows the packages
# (its lists are on this machine), every name is one of its packages.
#   setup_groups_test.sh SOURCE_DIR
set -uo pipefail
root=$1
setup=$root/scripts/setup.sh
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

mapfile -t groups < <(bash "$setup" --groups)
[ "${#groups[@]}" -gt 0 ] || fail "--groups printed no group"
declare -A known=()
union=()
for group in "${groups[@]}"; do
    known[$group]=1
    if ! listed=$(bash "$setup" --list "$group"); then
        fail "--list $group failed"
        continue
    fi
    [ -n "$listed" ] || fail "group $group has no package"
    duplicates=$(sort <<<"$listed" | uniq -d)
    [ -z "$duplicates" ] || fail "group $group names twice: $duplicates"
    while read -r package; do
        [[ $package =~ ^[a-z0-9][a-z0-9+.-]+$ ]] || fail "group $group: '$package' is no package name"
        union+=("$package")
    done <<<"$listed"
done
all=$(bash "$setup" --list | sort)
[ "$all" = "$(printf '%s\n' "${union[@]}" | sort -u)" ] ||
    fail "setup.sh without a group does not list the union of its groups"
[ "$(grep -c . <<<"$all")" = "$(sort -u <<<"$all" | grep -c .)" ] || fail "--list repeats a package"

if bash "$setup" --list no-such-group >/dev/null 2>&1; then
    fail "an unknown group was accepted"
fi
status=0
bash "$setup" no-such-group >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "setup.sh no-such-group exited $status, not 2 before installing anything"

# The groups each script asks for: the words after its setup.sh call and in
# its groups=(...) and groups+=(...) lists.
asked_by() {
    sed -n -e 's/.*scripts\/setup\.sh"\(\( [a-z]\+\)*\).*/\1/p' \
           -e 's/.*\bgroups+\?=(\([a-z ]*\)).*/\1/p' "$1" | tr ' ' '\n' | grep .
}
callers=0
for script in "$root"/scripts/*.sh; do
    name=$(basename "$script")
    [ "$name" = setup.sh ] && continue
    grep -q 'scripts/setup\.sh"' "$script" || continue
    callers=$((callers + 1))
    asked=$(asked_by "$script")
    [ -n "$asked" ] || fail "$name asks setup.sh for every group"
    for group in $asked; do
        [ -n "${known[$group]+set}" ] || fail "$name asks for the unknown group '$group'"
    done
done
[ "$callers" -ge 8 ] || fail "only $callers scripts call setup.sh"

run_groups=$(asked_by "$root/scripts/run-eval.sh" | xargs)
[ -n "$run_groups" ] || fail "run-eval.sh asks for no group"
# shellcheck disable=SC2086
run_packages=$(bash "$setup" --list $run_groups)
for heavy in clang libclang-rt-14-dev linux-perf speedcrunch lintian libgtest-dev googletest \
             libbenchmark-dev emscripten qemu-user chromium; do
    grep -qxF "$heavy" <<<"$run_packages" && fail "run-eval.sh's groups ($run_groups) install $heavy"
done
for needed in cmake ninja-build g++ qt6-base-dev qt6-multimedia-dev qt6-svg-dev; do
    grep -qxF "$needed" <<<"$run_packages" || fail "run-eval.sh's groups ($run_groups) lack $needed"
done

# Names apt does not know are typing mistakes (skipped without apt's lists).
names=$(apt-cache pkgnames 2>/dev/null | sort -u)
if [ -n "$names" ]; then
    while read -r package; do
        [ -n "$package" ] && fail "apt knows no package '$package'"
    done < <(comm -23 <(echo "$all") <(echo "$names"))
    echo "package names checked against apt's lists"
fi

echo "${#groups[@]} groups, $(grep -c . <<<"$all") packages, $callers scripts calling setup.sh," \
     "run-eval.sh: $run_groups; $failures failures"
[ "$failures" -eq 0 ]
