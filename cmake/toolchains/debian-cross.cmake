# A Linux architecture with Debian's cross compiler for it. The row of the
# platform table in scripts/build-cross.sh says which:
#
#   -DEVALCALC_CROSS_TRIPLET=s390x-linux-gnu    the compiler's prefix and library folder
#   -DEVALCALC_CROSS_PROCESSOR=s390x            CMAKE_SYSTEM_PROCESSOR
#   -DEVALCALC_CROSS_QEMU=qemu-s390x            the emulator that runs the programs
#   -DEVALCALC_CROSS_LINK_FLAGS=...             further link options, if any
#
# The programs are linked statically, so that qemu-user runs them without the
# target's C library installed; CTest runs the test programs through it.
set(CMAKE_SYSTEM_NAME Linux)
# try_compile reads this file again in a project of its own, which sees
# these variables only when they are handed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EVALCALC_CROSS_TRIPLET EVALCALC_CROSS_PROCESSOR
     EVALCALC_CROSS_QEMU EVALCALC_CROSS_LINK_FLAGS)
foreach(variable EVALCALC_CROSS_TRIPLET EVALCALC_CROSS_PROCESSOR EVALCALC_CROSS_QEMU)
  if(NOT ${variable})
    message(FATAL_ERROR "debian-cross.cmake: ${variable} is not set (scripts/build-cross.sh sets it)")
  endif()
endforeach()
set(CMAKE_SYSTEM_PROCESSOR ${EVALCALC_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${EVALCALC_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${EVALCALC_CROSS_TRIPLET}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static ${EVALCALC_CROSS_LINK_FLAGS}")

# In the cache, where the differential test (tests/cross) reads it.
find_program(EVALCALC_QEMU_PROGRAM ${EVALCALC_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${EVALCALC_QEMU_PROGRAM} CACHE FILEPATH "runs the programs built")

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${EVALCALC_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
