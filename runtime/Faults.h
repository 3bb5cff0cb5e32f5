#pragma once

#include <cfenv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace evalcalc {

// The platform's error family: anything of this family that escapes an event
// handler is shown in the application's error box with its message.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Floating-point faults. Only invalid operation, division by zero and
// overflow are faults; underflow, denormal and inexact results are not.
class FloatingPointFault : public PlatformError {
public:
    using PlatformError::PlatformError;
};
class FloatOverflowError : public FloatingPointFault {
public:
    FloatOverflowError() : FloatingPointFault("Floating point overflow") {}
};
class FloatDivideByZeroError : public FloatingPointFault {
public:
    FloatDivideByZeroError() : FloatingPointFault("Floating point division by zero") {}
};
class FloatInvalidOperationError : public FloatingPointFault {
public:
    FloatInvalidOperationError() : FloatingPointFault("Invalid floating point operation") {}
};

// A text that the strict text-to-number conversion refuses.
class ConversionError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// An index outside a text (the first character of an empty text).
class RangeError : public PlatformError {
public:
    RangeError() : PlatformError("Range check error") {}
};

inline constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The status flags are read and cleared only where a computation cannot
// decide its faults from its operands and its result: around the 80-bit
// formulas of the built-in names, whose intermediate faults may leave no
// trace in a finite result (HSEC(20000) is 2 over an overflowed infinity,
// 0). On x86-64 the two status registers are read and cleared directly: the
// C library's feclearexcept saves and reloads the whole x87 environment,
// which costs more than the formula. Clearing the x87 flags clears its
// underflow and inexact flags as well, which are not faults.
#if defined(__x86_64__)
inline constexpr unsigned kSseFaultBits = 0x01u | 0x04u | 0x08u;  // IE, ZE, OE

inline void ClearFaultFlags() {
    unsigned control = 0;
    asm volatile("fnclex\n\tstmxcsr %0" : "=m"(control) : : "memory");
    control &= ~kSseFaultBits;
    asm volatile("ldmxcsr %0" : : "m"(control) : "memory");
}

// The fault flags raised in either unit, as FE_ bits (the units and
// <cfenv> number them alike).
inline int RaisedFaultFlags() {
    unsigned short x87Status = 0;
    unsigned control = 0;
    asm volatile("fnstsw %0\n\tstmxcsr %1" : "=m"(x87Status), "=m"(control) : : "memory");
    return static_cast<int>((x87Status | control) & static_cast<unsigned>(kFaultFlags));
}
#else
inline void ClearFaultFlags() { std::feclearexcept(kFaultFlags); }
inline int RaisedFaultFlags() { return std::fetestexcept(kFaultFlags); }
#endif

// Clears the fault flags and throws the fault of the highest precedence
// among raised: invalid operation, then division by zero, then overflow, as
// on the floating-point unit.
[[noreturn]] void ThrowFault(int raised);

// Throws the fault that the status flags record, if any.
inline void ThrowIfFaultFlagged() {
    if (const int raised = RaisedFaultFlags(); raised != 0) [[unlikely]] {
        ThrowFault(raised);
    }
}

// The guarded arithmetic of the reduction and the calculator: each result is
// a 64-bit double, and an operation that raises one of the three fault flags
// throws instead of giving an infinity or a not-a-number. Each decides from
// its operands and its result, as the unit does, and touches the status
// flags only on a fault (to clear it): a not-a-number from operands that are
// not is an invalid operation (inf-inf, 0*inf, 0/0, inf/inf); an infinity
// from finite operands is an overflow, or a division by zero when the divisor
// is zero. A not-a-number or an infinity among the operands carries through
// without a fault.
//
// A signalling not-a-number operand is an invalid operation too; the unit
// never makes one, so only bit patterns from outside can carry it.
namespace guarded_detail {
// The fault of a result that is not finite, or 0.
int NonFiniteFault(double result, double a, double b, bool division);
inline double Checked(double result, double a, double b, bool division) {
    if (!std::isfinite(result)) [[unlikely]] {
        if (const int fault = NonFiniteFault(result, a, b, division); fault != 0) {
            ThrowFault(fault);
        }
    }
    return result;
}
}  // namespace guarded_detail

inline double GuardedAdd(double a, double b) {
    return guarded_detail::Checked(a + b, a, b, false);
}
inline double GuardedSubtract(double a, double b) {
    return guarded_detail::Checked(a - b, a, b, false);
}
inline double GuardedMultiply(double a, double b) {
    return guarded_detail::Checked(a * b, a, b, false);
}
inline double GuardedDivide(double a, double b) {
    return guarded_detail::Checked(a / b, a, b, true);
}

// Rounds an 80-bit intermediate to the 64-bit result; a finite value beyond
// the 64-bit range is an overflow fault.
inline double RoundToDouble(long double value) {
    const auto result = static_cast<double>(value);
    if (std::isinf(result) && std::isfinite(value)) [[unlikely]] {
        ThrowFault(FE_OVERFLOW);
    }
    return result;
}

}  // namespace evalcalc
