# Run by CPack on the staged installation of every package, after it is
# installed and before it is packed (CPACK_PRE_BUILD_SCRIPTS).
#
# Each package gets its own documentation folder: the installation's
# (share/doc/evalcalc, the library's examples) renamed after the package,
# with Debian's copyright and changelog; and the programs' package its
# lintian overrides. None of them is installed by cmake --install.
#
# CPack's own dependency scan (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) also adds
# ldconfig calls to the maintainer scripts for any shared object below
# /usr/lib, the private sound library in /usr/lib/evalcalc included, which
# the dynamic linker's cache never needs. So the work is done here instead:
# - the binaries are stripped as Debian strips them (CPack's strip keeps the
#   .comment and .note sections);
# - a package with a public shared library (one in the multiarch folder
#   /usr/lib/<triplet> itself) gets its shlibs and symbols files and an
#   ldconfig trigger, and no scripts;
# - each package's dependencies on system libraries come from the same
#   dpkg-shlibdeps; those between the project's packages are the exact
#   versions that CPack adds (CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS).

set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${staged}")
  message(FATAL_ERROR "no staged installation at '${staged}'")
endif()
# Multi-Arch: same needs every architecture's library in a folder of its own.
set(multiarch_libdir "lib/${CPACK_EVALCALC_MULTIARCH}")
if(NOT CPACK_EVALCALC_MULTIARCH OR NOT CPACK_EVALCALC_LIBDIR STREQUAL multiarch_libdir)
  message(FATAL_ERROR "the Debian packages need the library in lib/<triplet>, not "
    "'${CPACK_EVALCALC_LIBDIR}': configure with -DCMAKE_INSTALL_LIBDIR=lib/$(dpkg-architecture "
    "-qDEB_HOST_MULTIARCH), as scripts/build-packages.sh does")
endif()
set(prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
set(work "${CPACK_TOPLEVEL_DIRECTORY}/prepare")
file(REMOVE_RECURSE "${work}")
# dpkg-shlibdeps and dpkg-gensymbols look for debian/control in their
# working folder; shlibs.local tells dpkg-shlibdeps which package holds the
# project's own public libraries.
file(MAKE_DIRECTORY "${work}/debian")
file(TOUCH "${work}/debian/control")
file(WRITE "${work}/debian/shlibs.local" "")

# The ELF files below a folder.
function(elf_files folder out)
  file(GLOB_RECURSE candidates LIST_DIRECTORIES false "${folder}/*")
  set(found)
  foreach(path IN LISTS candidates)
    if(IS_SYMLINK "${path}")
      continue()
    endif()
    file(READ "${path}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND found "${path}")
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${work}"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE complaint
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "${ARGN}: ${complaint}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Component folder, upper-case name (as CPack's variables spell it) and
# package name of every package.
set(components ${CPACK_COMPONENTS_ALL})
set(library_dirs)
foreach(component IN LISTS components)
  string(TOUPPER ${component} upper)
  set(folder_${component} "${staged}/${component}")
  set(upper_${component} ${upper})
  set(package_${component} ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  list(APPEND library_dirs "-l${staged}/${component}${prefix}/${multiarch_libdir}"
                           "-l${staged}/${component}${prefix}/lib/evalcalc")
endforeach()

foreach(component IN LISTS components)
  set(package ${package_${component}})
  set(documents "${folder_${component}}${prefix}/share/doc/${package}")
  set(installed "${folder_${component}}${prefix}/${CPACK_EVALCALC_DOCDIR}")
  if(IS_DIRECTORY "${installed}" AND NOT installed STREQUAL documents)
    file(RENAME "${installed}" "${documents}")
  endif()
  file(COPY "${CPACK_EVALCALC_COPYRIGHT}" "${CPACK_EVALCALC_CHANGELOG}" DESTINATION "${documents}")
  if(component STREQUAL programs)
    set(overrides "${folder_${component}}${prefix}/share/lintian/overrides")
    file(MAKE_DIRECTORY "${overrides}")
    file(COPY_FILE "${CPACK_EVALCALC_LINTIAN_OVERRIDES}" "${overrides}/${package}")
  endif()
endforeach()

foreach(component IN LISTS components)
  elf_files("${folder_${component}}" elf_${component})
  foreach(path IN LISTS elf_${component})
    set(strip_options --remove-section=.comment --remove-section=.note)
    if(path MATCHES "\\.so(\\.[0-9]+)*$")
      list(APPEND strip_options --strip-unneeded)
      # A shared library is read, not run.
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    run("${CPACK_EVALCALC_STRIP}" ${strip_options} "${path}")
  endforeach()
endforeach()

# Public libraries: lib<name>.so.<version> directly in /usr/lib/<triplet>.
foreach(component IN LISTS components)
  set(package ${package_${component}})
  file(GLOB libraries LIST_DIRECTORIES false "${folder_${component}}${prefix}/${multiarch_libdir}/lib*.so.*")
  set(public)
  foreach(path IN LISTS libraries)
    if(NOT IS_SYMLINK "${path}")
      list(APPEND public "${path}")
    endif()
  endforeach()
  if(NOT public)
    continue()
  endif()
  set(control "${work}/control-${component}")
  file(MAKE_DIRECTORY "${control}")
  set(shlibs "")
  set(scanned)
  foreach(path IN LISTS public)
    run(readelf -d "${path}")
    if(NOT output MATCHES "\\(SONAME\\)[^[]*\\[(lib[^]]+)\\.so\\.([0-9]+)\\]")
      message(FATAL_ERROR "${path}: no versioned SONAME")
    endif()
    string(APPEND shlibs "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${package} (>= ${CPACK_PACKAGE_VERSION})\n")
    list(APPEND scanned "-e${path}")
  endforeach()
  file(WRITE "${control}/shlibs" "${shlibs}")
  file(APPEND "${work}/debian/shlibs.local" "${shlibs}")
  file(WRITE "${control}/triggers" "activate-noawait ldconfig\n")
  run(dpkg-gensymbols -p${package} -v${CPACK_PACKAGE_VERSION} -O${control}/symbols ${scanned})
  # The package whose build dependency brings the library's headers.
  file(READ "${control}/symbols" symbols)
  string(FIND "${symbols}" "\n" end_of_first_line)
  math(EXPR rest_start "${end_of_first_line} + 1")
  string(SUBSTRING "${symbols}" 0 ${rest_start} first_line)
  string(SUBSTRING "${symbols}" ${rest_start} -1 rest)
  set(symbols "${first_line}* Build-Depends-Package: ${CPACK_EVALCALC_DEVELOPMENT_PACKAGE}\n${rest}")
  file(WRITE "${control}/symbols" "${symbols}")
  set(CPACK_DEBIAN_${upper_${component}}_PACKAGE_CONTROL_EXTRA
      "${control}/shlibs;${control}/symbols;${control}/triggers")
  set(CPACK_DEBIAN_${upper_${component}}_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endforeach()

# Dependencies on the system's libraries; the project's own packages are
# left out (-x), CPack names them with their exact version.
set(own_packages)
foreach(component IN LISTS components)
  list(APPEND own_packages "-x${package_${component}}")
endforeach()
foreach(component IN LISTS components)
  if(NOT elf_${component})
    continue()
  endif()
  set(scanned)
  foreach(path IN LISTS elf_${component})
    list(APPEND scanned "-e${path}")
  endforeach()
  run(dpkg-shlibdeps -O ${library_dirs} ${own_packages} ${scanned})
  if(NOT output MATCHES "^shlibs:Depends=")
    message(FATAL_ERROR "dpkg-shlibdeps found nothing for ${component}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" found "${output}")
  set(variable CPACK_DEBIAN_${upper_${component}}_PACKAGE_DEPENDS)
  if(${variable})
    set(${variable} "${found}, ${${variable}}")
  else()
    set(${variable} "${found}")
  endif()
endforeach()

# Every package's description begins with its own synopsis; CPack would put
# the project's summary in front of each unless it reads as its default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
