#pragma once

#include <cfenv>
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

inline void ClearFaultFlags() { std::feclearexcept(kFaultFlags); }

// Throws the fault that the status flags record, if any; invalid operation
// takes precedence, as it does on the floating-point unit.
void ThrowIfFaultFlagged();

// The guarded arithmetic of the reduction and the calculator: each result is
// a 64-bit double, and an operation that raises one of the three fault flags
// throws instead of giving an infinity or a not-a-number.
double GuardedAdd(double a, double b);
double GuardedSubtract(double a, double b);
double GuardedMultiply(double a, double b);
double GuardedDivide(double a, double b);

// Rounds an 80-bit intermediate to the 64-bit result; a finite value beyond
// the 64-bit range is an overflow fault.
double RoundToDouble(long double value);

}  // namespace evalcalc
