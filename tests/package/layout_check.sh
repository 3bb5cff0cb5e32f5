#!/usr/bin/env bash
# Checks an installed tree against expected_files.txt: exactly the files
# listed, each of its kind; launchers are relative links that resolve inside
# the tree; programs carry only run paths relative to $ORIGIN and find every
# library;
# desktop entries name a launcher and an icon of the tree.
#   layout_check.sh ROOT EXPECTED_FILES
set -u
root=$1 expected=$2
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

listed=$(grep -v '^#' "$expected" | awk 'NF { print $1 }' | sort)
present=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
while read -r path; do [ -n "$path" ] && fail "$path: missing"; done < <(comm -23 <(echo "$listed") <(echo "$present"))
while read -r path; do [ -n "$path" ] && fail "$path: not expected"; done < <(comm -13 <(echo "$listed") <(echo "$present"))

check_elf() {
    local path=$1 file=$root/$1
    [ -f "$file" ] && [ ! -L "$file" ] || { fail "$path: not a regular file"; return; }
    local runpath
    runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    local entry
    for entry in ${runpath//:/ }; do
        case $entry in '$ORIGIN' | '$ORIGIN/'*) ;; *) fail "$path: run path '$runpath' leaves \$ORIGIN" ;; esac
    done
    local unresolved
    unresolved=$(ldd "$file" | grep 'not found')
    [ -z "$unresolved" ] || fail "$path: $unresolved"
    if ldd "$file" | grep -q 'libwaveout.so'; then
        local found
        found=$(ldd "$file" | sed -n 's/.*libwaveout.so => \(.*\) (0x.*/\1/p')
        [ "$(realpath "$found")" = "$(realpath "$root/lib/evalcalc/libwaveout.so")" ] ||
            fail "$path: libwaveout.so resolves to '$found', not the tree's"
    fi
}

check_desktop_entry() {
    local path=$1 file=$root/$1
    if command -v desktop-file-validate >/dev/null; then
        local complaints
        complaints=$(desktop-file-validate "$file" 2>&1) || fail "$path: $complaints"
    fi
    local exec icon
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$file")
    icon=$(sed -n 's/^Icon=//p' "$file")
    [ -x "$root/bin/$exec" ] || fail "$path: Exec=$exec is not a launcher in bin/"
    for size in 16x16 32x32 48x48; do
        [ -f "$root/share/icons/hicolor/$size/apps/$icon.png" ] || fail "$path: no $size icon '$icon'"
    done
    [ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$path: no scalable icon '$icon'"
    grep -qx 'Categories=Utility;Calculator;' "$file" || fail "$path: categories are not Utility;Calculator;"
}

while read -r path kind argument; do
    case $path in '' | '#'*) continue ;; esac
    file=$root/$path
    [ -e "$file" ] || [ -L "$file" ] || continue
    case $kind in
        program)
            [ -x "$file" ] || fail "$path: not executable"
            check_elf "$path" ;;
        library) check_elf "$path" ;;
        link)
            [ -L "$file" ] || { fail "$path: not a symbolic link"; continue; }
            [ "$(readlink "$file")" = "$argument" ] ||
                fail "$path: links to '$(readlink "$file")', expected '$argument'"
            # Launchers lead to programs; a library's names to the library.
            case $argument in
                *.so*) [ -f "$(realpath "$file")" ] || fail "$path: does not resolve to a file" ;;
                *) [ -x "$file" ] && [ -f "$(realpath "$file")" ] || fail "$path: does not resolve to a program" ;;
            esac
            case $(realpath "$file") in "$(realpath "$root")"/*) ;; *) fail "$path: leaves the tree" ;; esac ;;
        wave) [ "$(head -c 4 "$file")" = RIFF ] || fail "$path: not a RIFF wave file" ;;
        desktop) check_desktop_entry "$path" ;;
        png)
            size=$(identify -format '%wx%h' "$file" 2>/dev/null)
            [ "$size" = "${argument}x${argument}" ] || fail "$path: size '$size', expected ${argument}x${argument}" ;;
        svg) grep -q '<svg ' "$file" || fail "$path: not an SVG picture" ;;
        header) grep -q 'evalcalc' "$file" || fail "$path: not one of the library's headers" ;;
        pkgconfig)
            grep -q '^Libs: .*-levalcalc' "$file" || fail "$path: no Libs line for -levalcalc"
            grep -q '^Cflags: ' "$file" || fail "$path: no Cflags line" ;;
        cmake) grep -q 'evalcalc\|PACKAGE_VERSION' "$file" || fail "$path: not the library's CMake package" ;;
        python)
            file -bL "$file" | grep -q 'shared object' || fail "$path: not a shared object"
            check_elf "$path" ;;
        stubs) grep -q '^def format_number' "$file" || fail "$path: no format_number stub" ;;
        manual)
            gzip -t "$file" 2>/dev/null || fail "$path: not gzip-compressed"
            if command -v man >/dev/null; then
                local_warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
                [ -z "$local_warnings" ] || fail "$path: $local_warnings"
                MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q 'eval-cli - evaluate' ||
                    fail "$path: no NAME line"
            fi ;;
        completion)
            bash -c "source '$file' && complete -p eval-cli" >/dev/null 2>&1 ||
                fail "$path: defines no completion for eval-cli" ;;
        *) fail "$path: unknown kind '$kind' in $expected" ;;
    esac
done <"$expected"

echo "$(grep -cv '^#' "$expected") entries checked in $root, $failures failures"
[ "$failures" -eq 0 ]
