#pragma once

// A second model of the guarded arithmetic: the floating-point unit's own
// status flags, cleared before each operation and read after it through the
// C library. The guarded operations decide their faults from operands and
// results instead; the fuzz target and the tests hold the two side by side.

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "extended/Bits.h"
#include "runtime/Build.h"
#include "runtime/Extended.h"
#include "runtime/Faults.h"
#include "runtime/GuardedArithmetic.h"
#include "runtime/Maths.h"
#include "tests/support/ExtendedValues.h"

namespace evalcalc::model {

enum class Fault { None, Invalid, DivideByZero, Overflow };

struct Outcome {
    Fault fault = Fault::None;
    double value = 0;
    // Only for the first build's power: the runtime error it reported.
    std::string report;
};

inline bool SameOutcome(const Outcome& a, const Outcome& b) {
    if (a.fault != b.fault || a.report != b.report) {
        return false;
    }
    if (a.fault != Fault::None) {
        return true;
    }
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, &a.value, sizeof x);
    std::memcpy(&y, &b.value, sizeof y);
    return x == y || (std::isnan(a.value) && std::isnan(b.value));
}

inline const char* Describe(Fault fault) {
    switch (fault) {
        case Fault::Invalid:
            return "invalid operation";
        case Fault::DivideByZero:
            return "division by zero";
        case Fault::Overflow:
            return "overflow";
        default:
            return "no fault";
    }
}

enum class Operation { Add, Subtract, Multiply, Divide, SecondBuildPower, FirstBuildPower };
inline constexpr Operation kOperations[] = {
    Operation::Add,    Operation::Subtract,         Operation::Multiply,
    Operation::Divide, Operation::SecondBuildPower, Operation::FirstBuildPower};

inline const char* Describe(Operation operation) {
    constexpr const char* kNames[] = {"+", "-", "*", "/", "^ (second build)", "^ (first build)"};
    return kNames[static_cast<int>(operation)];
}

// Whether a raised status flag can be cleared: under qemu-mips64el
// feclearexcept leaves the flags standing, and one operation's flag is then
// read as the next one's. Without it the flags model nothing.
inline bool StatusFlagsClear() {
    static const bool clear = [] {
        volatile double largest = std::numeric_limits<double>::max();
        volatile double overflowed = largest * 2;
        static_cast<void>(overflowed);
        std::feclearexcept(FE_ALL_EXCEPT);
        return std::fetestexcept(FE_ALL_EXCEPT) == 0;
    }();
    return clear;
}

// Whether the processor reads a not-a-number as the engine does, the quiet
// bit set being quiet: adding 1 to the engine's quiet one raises no flag.
// Not so on a processor of legacy NaNs (Debian's mips64el), whose flags
// then answer for another encoding than the one the engine decides by.
inline bool ProcessorReadsNaNsAsTheEngine() {
    static const bool same = [] {
        volatile double quiet = bits::QuietNaN();
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile double sum = quiet + 1.0;
        static_cast<void>(sum);
        const bool raised = std::fetestexcept(FE_INVALID) != 0;
        std::feclearexcept(FE_ALL_EXCEPT);
        return !raised;
    }();
    return same;
}

// The first build's power hands a not-a-number operand to pow as it is, and
// a signalling one leaves the invalid-operation flag raised; the unit never
// makes a signalling one, so that case is left out. So are not-a-number
// operands where the flags read them otherwise than the engine.
inline bool Compared(Operation operation, double a, double b) {
    if ((std::isnan(a) || std::isnan(b)) && !ProcessorReadsNaNsAsTheEngine()) {
        return false;
    }
    return operation != Operation::FirstBuildPower ||
           (!bits::IsSignallingNaN(a) && !bits::IsSignallingNaN(b));
}

// The unit's precedence: invalid operation, division by zero, overflow.
inline Fault FlaggedFault() {
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (raised & FE_INVALID) {
        return Fault::Invalid;
    }
    if (raised & FE_DIVBYZERO) {
        return Fault::DivideByZero;
    }
    return raised & FE_OVERFLOW ? Fault::Overflow : Fault::None;
}

// The reference, with the operands made opaque so that nothing is folded at
// compile time. The first build's power goes through Power itself for its
// refused cases (which never reach pow); for the rest the model is pow with
// its overflow flag reported instead of faulting. The library's pow raises
// the flags; the value is that of the maths route the engine was built with
// (double_maths::Pow: the same pow, or the software one).
inline Outcome Flagged(Operation operation, double a, double b) {
    volatile double x = a;
    volatile double y = b;
    Outcome outcome;
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double result = 0;
    switch (operation) {
        case Operation::Add:
            result = x + y;
            break;
        case Operation::Subtract:
            result = x - y;
            break;
        case Operation::Multiply:
            result = x * y;
            break;
        case Operation::Divide:
            result = x / y;
            break;
        case Operation::SecondBuildPower:
            // Refused before pow, infinite operands included: 0^-inf, (-inf)^0.5.
            if (x == 0 && std::isless(y, 0.0)) {
                outcome.fault = Fault::DivideByZero;
                return outcome;
            }
            if (std::isless(x, 0.0) && std::isfinite(y) && y != std::trunc(y)) {
                outcome.fault = Fault::Invalid;
                return outcome;
            }
            result = std::pow(x, y);
            outcome.fault = FlaggedFault();
            outcome.value = double_maths::Pow(a, b);
            std::feclearexcept(FE_ALL_EXCEPT);
            return outcome;
        case Operation::FirstBuildPower: {
            const bool refused =
                (x == 0 && (y == 0 || y < 0)) || (x < 0 && std::isfinite(y) && y != std::trunc(y));
            if (refused || std::isnan(x) || std::isnan(y)) {
                outcome.value = Power(a, b, Build::First, {});
                std::feclearexcept(FE_ALL_EXCEPT);
                outcome.report = refused ? "pow: DOMAIN error" : "";
                return outcome;
            }
            result = std::pow(x, y);
            if (FlaggedFault() == Fault::Overflow) {
                outcome.value = std::numeric_limits<double>::infinity();
                outcome.report = "pow: OVERFLOW error";
            } else {
                const double r = double_maths::Pow(a, b);
                outcome.value = r != 0 && std::fabs(r) < std::numeric_limits<double>::min() ? 0 : r;
            }
            return outcome;
        }
    }
    outcome.fault = FlaggedFault();
    outcome.value = result;
    return outcome;
}

inline Outcome Guarded(Operation operation, double a, double b) {
    Outcome outcome;
    std::string report;
    const ReportSink reports = [&report](const std::string& text) { report = text; };
    try {
        switch (operation) {
            case Operation::Add:
                outcome.value = GuardedAdd(a, b);
                break;
            case Operation::Subtract:
                outcome.value = GuardedSubtract(a, b);
                break;
            case Operation::Multiply:
                outcome.value = GuardedMultiply(a, b);
                break;
            case Operation::Divide:
                outcome.value = GuardedDivide(a, b);
                break;
            case Operation::SecondBuildPower:
                outcome.value = Power(a, b, Build::Second, reports);
                break;
            case Operation::FirstBuildPower:
                outcome.value = Power(a, b, Build::First, reports);
                break;
        }
    } catch (const FloatInvalidOperationError&) {
        outcome.fault = Fault::Invalid;
    } catch (const FloatDivideByZeroError&) {
        outcome.fault = Fault::DivideByZero;
    } catch (const FloatOverflowError&) {
        outcome.fault = Fault::Overflow;
    }
    outcome.report = report;
    return outcome;
}

// The same for the rounding of an 80-bit intermediate to 64 bits.
inline Outcome FlaggedRounding(long double value) {
    volatile long double x = value;
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double result = static_cast<double>(x);
    Outcome outcome;
    outcome.fault = FlaggedFault();
    outcome.value = result;
    return outcome;
}

inline Outcome GuardedRounding(long double value) {
    Outcome outcome;
    try {
        outcome.value = RoundToDouble(testing::AsExtended(value));
    } catch (const FloatOverflowError&) {
        outcome.fault = Fault::Overflow;
    } catch (const FloatingPointFault&) {
        outcome.fault = Fault::Invalid;
    }
    return outcome;
}

}  // namespace evalcalc::model
