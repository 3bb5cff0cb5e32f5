# Sanitizer and fuzzing builds; scripts/harden.sh turns both on in build-asan.
option(EVALCALC_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(EVALCALC_TSAN "Build everything with ThreadSanitizer (scripts/tsan.sh)" OFF)
option(EVALCALC_FUZZ "Build the libFuzzer targets in fuzz/ (clang only; implies EVALCALC_SANITIZE)" OFF)
# Off: UndefinedBehaviorSanitizer alone, for fuzzing workers that run about
# twice as fast (scripts/harden.sh, fuzz_calculator).
option(EVALCALC_ASAN "With EVALCALC_SANITIZE, AddressSanitizer as well" ON)

if(EVALCALC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "EVALCALC_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  set(EVALCALC_SANITIZE ON CACHE BOOL "" FORCE)
endif()

# The hardening Debian builds its packages with: stack protector, checked
# string and memory functions (they need the optimiser, so not in Debug),
# read-only relocations bound at start-up, position-independent programs.
# The sanitizers check memory access themselves, and the checked functions
# would hide calls from them.
# WebAssembly keeps code and return addresses out of the memory a program
# can write, and its linker has neither read-only relocations nor PIE.
# A distribution's package build (debian/rules) brings its own optimisation
# and hardening flags (dpkg-buildflags, in CFLAGS, CXXFLAGS and LDFLAGS): the
# project's would duplicate or contradict them, and the distribution's policy
# must decide them, so with this option they are left out. Position-independent
# code stays: the engine's static parts are linked into the shared library.
option(EVALCALC_DISTRIBUTION_FLAGS
       "Leave optimisation and hardening flags to the distribution's build (CXXFLAGS, LDFLAGS)" OFF)
# Each flag is taken where the target's tools have it: the PE linker of
# mingw-w64 has no read-only relocations (-z relro), and the run time of its
# stack protector and checked functions is libssp, which the compiler links
# only when the option is on the link line too. So a program compiled with
# them (the options as definitions: on the compile line alone) must link,
# or link with the option added.
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
if(NOT EVALCALC_SANITIZE AND NOT EMSCRIPTEN AND NOT EVALCALC_DISTRIBUTION_FLAGS)
  add_compile_options(-fstack-protector-strong
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  set(evalcalc_protected_program [[
    #include <cstring>
    int main(int argc, char** argv) {
        char buffer[64];
        std::memset(buffer, 0, static_cast<unsigned>(argc) % sizeof buffer);
        std::strncpy(buffer, argv[0], static_cast<unsigned>(argc) % sizeof buffer);
        return buffer[argc % 8];
    }]])
  set(CMAKE_REQUIRED_DEFINITIONS -O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2)
  check_cxx_source_compiles("${evalcalc_protected_program}" EVALCALC_STACK_PROTECTOR_LINKS)
  if(NOT EVALCALC_STACK_PROTECTOR_LINKS)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fstack-protector-strong)
    check_cxx_source_compiles("${evalcalc_protected_program}" EVALCALC_STACK_PROTECTOR_LINK_OPTION)
    if(NOT EVALCALC_STACK_PROTECTOR_LINK_OPTION)
      message(FATAL_ERROR "-fstack-protector-strong: a protected program does not link")
    endif()
    add_link_options(-fstack-protector-strong)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
  endif()
  unset(CMAKE_REQUIRED_DEFINITIONS)
endif()
if(NOT EMSCRIPTEN)
  if(NOT EVALCALC_DISTRIBUTION_FLAGS)
    check_linker_flag(CXX -Wl,-z,relro,-z,now EVALCALC_LINKER_RELRO)
    if(EVALCALC_LINKER_RELRO)
      add_link_options(-Wl,-z,relro,-z,now)
    endif()
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()

if(EVALCALC_SANITIZE)
  # Division by zero of doubles is how the engine meets a fault, so the
  # float-divide-by-zero check stays off (neither compiler puts it under
  # "undefined"). Every other finding stops the program: a test or a fuzz
  # run must not pass over it.
  if(EVALCALC_ASAN)
    set(evalcalc_sanitizers address,undefined)
  else()
    set(evalcalc_sanitizers undefined)
  endif()
  add_compile_options(-fsanitize=${evalcalc_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${evalcalc_sanitizers})
endif()

# Off: no comparison tracing anywhere, for fuzz_calculator's workers, whose
# keys come from a small alphabet (scripts/harden.sh).
option(EVALCALC_FUZZ_TRACE_CMP "With EVALCALC_FUZZ, trace comparisons to guide the fuzzer" ON)

if(EVALCALC_FUZZ)
  # Coverage for every library the fuzz targets link; only the targets
  # themselves link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
  if(NOT EVALCALC_FUZZ_TRACE_CMP)
    add_compile_options(-fno-sanitize-coverage=trace-cmp)
  endif()
endif()

# The engine scans its text character by character several times per
# evaluation; tracing every comparison there (the fuzzer's guide to magic
# values, which the dictionary gives the engine anyway) took half of
# fuzz_evaluate's time on long inputs. Coverage of its branches stays.
function(evalcalc_fuzz_without_comparison_tracing target)
  if(EVALCALC_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize-coverage=trace-cmp)
  endif()
endfunction()

if(EVALCALC_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
endif()
