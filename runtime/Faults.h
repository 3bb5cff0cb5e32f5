#pragma once

#include <stdexcept>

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

// The faults a computation raised, as a set. Every fault is decided from an
// operation's operands and its result, never read from the processor's
// status flags, so that every platform (and every caller's floating-point
// state) decides alike.
enum FaultBits : unsigned {
    kNoFault = 0,
    kInvalidOperation = 1,
    kDivisionByZero = 2,
    kOverflow = 4,
};

// Throws the fault of the highest precedence in a non-empty set: invalid
// operation, then division by zero, then overflow, as the floating-point
// unit ranks them when one computation raised several.
[[noreturn]] void ThrowFault(unsigned faults);

}  // namespace evalcalc
