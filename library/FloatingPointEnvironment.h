#pragma once

// The engine computes as IEEE arithmetic does by default: rounding to
// nearest, every exception masked, subnormal numbers kept. A host program
// may have set another rounding mode, unmasked a trap or turned on
// flush-to-zero; then SQR(2) would show other digits and 1/0 would kill the
// host. Each evaluation runs in the default environment and gives the
// caller's back as it found it, flags included. Checking costs a few cycles
// where the control registers can be read directly; the environment is
// changed only when it differs.

#include <cfenv>

// A 32-bit x86 that computes its doubles on the x87 (Debian's i386) rounds
// them to 53 bits, not to the unit's 64, in the engine's environment: one
// rounding per operation, as amd64's SSE gives (docs/platforms.md, "x87").
#if defined(__i386__) && __FLT_EVAL_METHOD__ == 2
#define EVALCALC_X87_DOUBLES 1
#else
#define EVALCALC_X87_DOUBLES 0
#endif

namespace evalcalc {

class DefaultFloatingPointEnvironment {
  public:
    DefaultFloatingPointEnvironment() {
        if (!IsDefault()) {
#if defined(__x86_64__)
            asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(callerMxcsr), "=m"(callerControl));
#endif
            changed = std::fegetenv(&caller) == 0 && std::fesetenv(FE_DFL_ENV) == 0;
#if defined(__x86_64__)
            // mingw-w64's FE_DFL_ENV is the environment the program started
            // in, and its fesetenv leaves SSE's register as it was: the
            // registers are then set to the default directly, status flags
            // cleared.
            if (changed && !IsDefault()) {
                const unsigned mxcsr = 0x1F80u;
                const unsigned short control = 0x037Fu;
                asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(control), "m"(mxcsr));
            }
#endif
#if EVALCALC_X87_DOUBLES
            const unsigned short doublePrecision = kX87DoublePrecision;
            asm volatile("fldcw %0" : : "m"(doublePrecision));
#endif
        }
    }
    ~DefaultFloatingPointEnvironment() {
        if (changed) {
            std::fesetenv(&caller);
#if defined(__x86_64__)
            // And given back directly where fesetenv did not (mingw-w64).
            unsigned mxcsr = 0;
            unsigned short control = 0;
            asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(mxcsr), "=m"(control));
            if (mxcsr != callerMxcsr || control != callerControl) {
                asm volatile("fldcw %0\n\tldmxcsr %1" : : "m"(callerControl), "m"(callerMxcsr));
            }
#endif
        }
    }
    DefaultFloatingPointEnvironment(const DefaultFloatingPointEnvironment&) = delete;
    DefaultFloatingPointEnvironment& operator=(const DefaultFloatingPointEnvironment&) = delete;

  private:
#if EVALCALC_X87_DOUBLES
    static constexpr unsigned short kX87DoublePrecision = 0x027F;
#endif
    static bool IsDefault() {
#if defined(__x86_64__)
        // SSE: every exception masked, round to nearest, no flush-to-zero and
        // no denormals-are-zero (the status flags, bits 0-5, do not matter).
        // x87: every exception masked, 64-bit precision, round to nearest.
        unsigned mxcsr = 0;
        unsigned short control = 0;
        asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(mxcsr), "=m"(control));
        return (mxcsr & 0xFFC0u) == 0x1F80u && (control & 0x0F3Fu) == 0x033Fu;
#elif EVALCALC_X87_DOUBLES
        // x87: every exception masked, round to nearest, 53-bit precision.
        unsigned short control = 0;
        asm volatile("fnstcw %0" : "=m"(control));
        return (control & 0x0F3Fu) == (kX87DoublePrecision & 0x0F3Fu);
#elif defined(__aarch64__)
        // Round to nearest, no trap enabled, no flush-to-zero, IEEE NaNs.
        unsigned long control = 0;
        asm volatile("mrs %0, fpcr" : "=r"(control));
        return control == 0;
#elif defined(__EMSCRIPTEN__)
        // WebAssembly has one fixed environment.
        return true;
#else
        // Elsewhere the environment is set to the default every time.
        return false;
#endif
    }

    std::fenv_t caller{};
#if defined(__x86_64__)
    unsigned callerMxcsr = 0;
    unsigned short callerControl = 0;
#endif
    bool changed = false;
};

}  // namespace evalcalc
