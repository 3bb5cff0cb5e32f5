# GoogleTest built for the target from the sources of Debian's googletest
# package, with the same target names that find_package(GTest) gives.
set(EVALCALC_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${EVALCALC_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${EVALCALC_GOOGLETEST_SOURCE} "
                      "(Debian package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
if(EMSCRIPTEN)
  # The WebAssembly programs run without threads.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory(${EVALCALC_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Without the results streamed to a socket: its name lookup is the one part
# of the C library that a static program cannot carry.
target_compile_definitions(gtest PUBLIC GTEST_HAS_STREAM_RESULTS=0)
foreach(library gtest gtest_main)
  # Its sources are not ours to hold to our warnings.
  target_compile_options(${library} PRIVATE -w)
  # Recent GoogleTest names its own aliases.
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
