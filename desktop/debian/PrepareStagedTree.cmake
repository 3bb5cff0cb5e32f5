# Run by CPack on the staged installation, after it is installed and before
# it is packed (CPACK_PRE_BUILD_SCRIPTS).
#
# CPack's own dependency scan (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) also adds
# ldconfig calls to the maintainer scripts for any shared object below
# /usr/lib, the private sound library in /usr/lib/evalcalc included, which
# the dynamic linker's cache never needs. So the dependencies are found here,
# with the same dpkg-shlibdeps, and the package has no maintainer scripts.
#
# The binaries are also stripped as Debian strips them: CPack's strip keeps
# the .comment and .note sections.

set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${staged}")
  message(FATAL_ERROR "no staged installation at '${staged}'")
endif()

file(GLOB_RECURSE staged_files LIST_DIRECTORIES false "${staged}/*")
set(elf_files)
foreach(path IN LISTS staged_files)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND elf_files "${path}")
  endif()
endforeach()

foreach(path IN LISTS elf_files)
  set(strip_options --remove-section=.comment --remove-section=.note)
  if(path MATCHES "\\.so(\\.[0-9]+)*$")
    list(APPEND strip_options --strip-unneeded)
    # A shared library is read, not run.
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  execute_process(COMMAND "${CPACK_EVALCALC_STRIP}" ${strip_options} "${path}"
                  RESULT_VARIABLE failed ERROR_VARIABLE complaint)
  if(failed)
    message(FATAL_ERROR "strip ${path}: ${complaint}")
  endif()
endforeach()

# dpkg-shlibdeps looks for debian/control in its working folder.
set(scan_dir "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(MAKE_DIRECTORY "${scan_dir}/debian")
file(TOUCH "${scan_dir}/debian/control")
set(scanned)
foreach(path IN LISTS elf_files)
  list(APPEND scanned "-e${path}")
endforeach()
# Libraries of the package itself (the sound library) have no dependency
# information of their own; their own dependencies are in the scan.
execute_process(COMMAND dpkg-shlibdeps -O "-l${staged}/usr/lib/evalcalc" ${scanned}
                WORKING_DIRECTORY "${scan_dir}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE found ERROR_VARIABLE complaint
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT found MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${complaint}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" shared_library_depends "${found}")
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${shared_library_depends}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${shared_library_depends}")
endif()
