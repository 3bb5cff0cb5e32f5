#!/usr/bin/env bash
# Checks an installed tree against expected_files.txt: exactly the files
# listed, each of its kind; launchers are relative links that resolve inside
# the tree; programs carry only run paths relative to $ORIGIN and find every
# library;
# desktop entries name a launcher and an icon of the tree.
# Manual pages, metainfo and the package's documents are checked by the tools
# that read them. Every ELF file of the tree is one of the listed programs and
# libraries, each checked with readelf.
#   layout_check.sh ROOT EXPECTED_FILES install|deb
# install: a cmake --install tree; deb: the Debian packages unpacked (their
# /usr), with the entries marked deb: and the examples in the development
# package's documentation folder.
# Environment: EVALCALC_APPSTREAM_PREFIX replaces @APPSTREAM_PREFIX@ in
# EXPECTED_FILES, EVALCALC_LIBDIR @LIBDIR@, EVALCALC_BUILD_TYPE @CONFIG@ (of
# an installation; the packages' is None); EVALCALC_DOCDIR is the
# installation's documentation folder; EVALCALC_INSTALL_PREFIX the prefix the
# tree was installed for, which evalcalc.pc must name; EVALCALC_SOURCE_DIR
# the source tree, whose examples the installed ones must equal.
set -u
root=$1 mode=$3
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
expected=$(mktemp)
trap 'rm -f "$expected" "$expected.changelog"' EXIT
libdir=${EVALCALC_LIBDIR:?}
case $mode in
    install) examples=${EVALCALC_DOCDIR:?}/examples only='s/^deb:.*//' config=${EVALCALC_BUILD_TYPE:-relwithdebinfo} ;;
    deb) examples=share/doc/libevalcalc-dev/examples only='s/^deb://' config=none ;;
    *) echo "layout_check.sh: mode '$mode' is neither install nor deb" >&2; exit 2 ;;
esac
sed -e "$only" -e "s|@APPSTREAM_PREFIX@|${EVALCALC_APPSTREAM_PREFIX:?}|" -e "s|@LIBDIR@|$libdir|" \
    -e "s|@CONFIG@|$(tr '[:upper:]' '[:lower:]' <<<"$config")|" \
    -e "s|@EXAMPLES@|$examples|" "$2" >"$expected"
theme_sizes=$(sed -n 's|^share/icons/hicolor/\([0-9]*x[0-9]*\)/apps/.*|\1|p' "$expected" | sort -u)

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
    # The tree's own libraries are found in the tree, through the run path,
    # even where the system has others of their names.
    local library found
    for library in lib/evalcalc/libwaveout.so "$libdir/libevalcalc.so.1"; do
        ldd "$file" | grep -q "$(basename "$library") =>" || continue
        found=$(ldd "$file" | sed -n "s/.*$(basename "$library") => \\(.*\\) (0x.*/\\1/p")
        # Not found at all is reported above.
        [ -z "$found" ] || [ "$(realpath "$found")" = "$(realpath "$root/$library")" ] ||
            fail "$path: $(basename "$library") resolves to '$found', not the tree's"
    done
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
    for size in $theme_sizes; do
        [ -f "$root/share/icons/hicolor/$size/apps/$icon.png" ] || fail "$path: no $size icon '$icon'"
    done
    [ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$path: no scalable icon '$icon'"
    grep -qx 'Categories=Utility;Calculator;' "$file" || fail "$path: categories are not Utility;Calculator;"
    # A dock matches a window to its entry by the window's class, which
    # follows the launcher's file name.
    grep -qx "StartupWMClass=$exec" "$file" || fail "$path: StartupWMClass is not $exec"
    grep -q '^GenericName=' "$file" || fail "$path: no GenericName"
}

# A software centre lists a program by its metainfo: valid, launching a
# desktop entry of the tree, with a screenshot, a content rating and the
# project's licence.
check_metainfo() {
    local path=$1 file=$root/$1
    if command -v appstreamcli >/dev/null; then
        local complaints
        complaints=$(appstreamcli validate --pedantic --no-net "$file" 2>&1) || fail "$path: $complaints"
    fi
    local id launched
    id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$file")
    [ "$path" = "share/metainfo/$id.metainfo.xml" ] || fail "$path: file name does not follow the id '$id'"
    launched=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$file")
    [ -f "$root/share/applications/$launched" ] || fail "$path: launches '$launched', not an entry of the tree"
    grep -q '<screenshot type="default">' "$file" || fail "$path: no default screenshot"
    grep -q '<content_rating type="oars-1.1"' "$file" || fail "$path: no content rating"
    grep -q '<project_license>MIT</project_license>' "$file" || fail "$path: project licence is not MIT"
}

# The machine-readable copyright file names the licence of LICENSE.
check_copyright() {
    local path=$1 file=$root/$1
    head -1 "$file" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "$path: not in the machine-readable format"
    grep -qx 'License: Expat' "$file" || fail "$path: no Expat (MIT) licence"
}

check_manual() {
    local path=$1 file=$root/$1
    gzip -t "$file" 2>/dev/null || { fail "$path: not gzip-compressed"; return; }
    command -v man >/dev/null || return
    local warnings name
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$path: $warnings"
    name=$(basename "$path" .1.gz)
    MANWIDTH=80 man -l "$file" 2>/dev/null | grep -A1 '^NAME' | grep -q "^ *$name[ ,]" ||
        fail "$path: the NAME section does not name $name"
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
            # Launchers lead to programs; a library's names to the library, a
            # second build's manual page to its first build's.
            case $path in
                bin/*) [ -x "$file" ] && [ -f "$(realpath "$file")" ] || fail "$path: does not resolve to a program" ;;
                *) [ -f "$(realpath "$file")" ] || fail "$path: does not resolve to a file" ;;
            esac
            case $(realpath "$file") in "$(realpath "$root")"/*) ;; *) fail "$path: leaves the tree" ;; esac ;;
        wave) [ "$(head -c 4 "$file")" = RIFF ] || fail "$path: not a RIFF wave file" ;;
        desktop) check_desktop_entry "$path" ;;
        png)
            size=$(identify -format '%wx%h' "$file" 2>/dev/null)
            [ "$size" = "${argument}x${argument}" ] || fail "$path: size '$size', expected ${argument}x${argument}" ;;
        svg) grep -q '<svg ' "$file" || fail "$path: not an SVG picture" ;;
        manual) check_manual "$path" ;;
        metainfo) check_metainfo "$path" ;;
        copyright) check_copyright "$path" ;;
        header) grep -q 'evalcalc' "$file" || fail "$path: not one of the library's headers" ;;
        pkgconfig)
            grep -q '^Libs: .*-levalcalc' "$file" || fail "$path: no Libs line for -levalcalc"
            grep -q '^Cflags: ' "$file" || fail "$path: no Cflags line"
            # The prefix once, every folder below it.
            grep -qxF "prefix=${EVALCALC_INSTALL_PREFIX:?}" "$file" ||
                fail "$path: $(grep '^prefix=' "$file"), expected prefix=$EVALCALC_INSTALL_PREFIX"
            grep -qxF "libdir=\${prefix}/$libdir" "$file" || fail "$path: $(grep '^libdir=' "$file")"
            grep -qxF 'includedir=${prefix}/include' "$file" || fail "$path: $(grep '^includedir=' "$file")"
            ! grep -q 'pcfiledir\|\.\./' "$file" || fail "$path: a path relative to the file's folder" ;;
        example)
            cmp -s "$file" "${EVALCALC_SOURCE_DIR:?}/examples/$(basename "$path")" ||
                fail "$path: not the source tree's examples/$(basename "$path")" ;;
        cmake) grep -q 'evalcalc\|PACKAGE_VERSION' "$file" || fail "$path: not the library's CMake package" ;;
        python)
            file -bL "$file" | grep -q 'shared object' || fail "$path: not a shared object"
            check_elf "$path" ;;
        stubs) grep -q '^def format_number' "$file" || fail "$path: no format_number stub" ;;
        module) grep -q '^from \._evalcalc import' "$file" || fail "$path: not the package's __init__.py" ;;
        # PEP 561: present and not "partial", so that type checkers read
        # the package's own types.
        marker) ! grep -q partial "$file" || fail "$path: a partial stub package" ;;
        changelog)
            gzip -t "$file" 2>/dev/null || fail "$path: not gzip-compressed"
            if command -v dpkg-parsechangelog >/dev/null; then
                gzip -dc "$file" >"$expected.changelog"
                version=$(dpkg-parsechangelog -l "$expected.changelog" -S Version 2>&1)
                [ "$version" = "${EVALCALC_VERSION:?}" ] || fail "$path: version '$version'"
            fi ;;
        text) [ -s "$file" ] || fail "$path: empty" ;;
        completion)
            bash -c "source '$file' && complete -p eval-cli" >/dev/null 2>&1 ||
                fail "$path: defines no completion for eval-cli" ;;
        *) fail "$path: unknown kind '$kind' in $expected" ;;
    esac
done <"$expected"

# Every ELF file is listed as a program or library, whose run path and
# libraries check_elf has checked.
elf_listed=$(awk '$2 == "program" || $2 == "library" || $2 == "python" { print $1 }' "$expected" | sort)
elf_present=$(cd "$root" && find . -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF"' _ {} \; -print |
              sed 's|^\./||' | sort)
while read -r path; do
    [ -n "$path" ] && fail "$path: an ELF file not listed as a program or library"
done < <(comm -13 <(echo "$elf_listed") <(echo "$elf_present"))

echo "$(grep -c '^[^#]' "$expected") entries checked in $root ($mode), $failures failures"
[ "$failures" -eq 0 ]
