#pragma once

#include "runtime/Extended.h"
#include "runtime/Faults.h"

namespace evalcalc {

// The guarded arithmetic of the reduction and the calculator: each result is
// a 64-bit double, and an operation that would raise a fault throws instead
// of giving an infinity or a not-a-number. Each decides from its operands
// and its result, as the unit does: a not-a-number from operands that are
// not is an invalid operation (inf-inf, 0*inf, 0/0, inf/inf); an infinity
// from finite operands is an overflow, or a division by zero when the
// divisor is zero. A not-a-number or an infinity among the operands carries
// through without a fault.
//
// A signalling not-a-number operand is an invalid operation too; the unit
// never makes one, so only bit patterns from outside can carry it.
//
// Not-a-number is read and made by its bits (extended/Bits.h): one carried
// through is the first not-a-number operand, quieted, as amd64 hands it
// on, not the processor's own answer, which elsewhere may be a not-a-number
// of another encoding that the next operation would take for signalling.
namespace guarded_detail {
// The fault of a result that is not finite, or 0.
unsigned NonFiniteFault(double result, double a, double b, bool division);
// A result that is not finite: its fault thrown, or the infinity, or the
// operands' not-a-number carried through.
double NonFiniteResult(double result, double a, double b, bool division);
inline double Checked(double result, double a, double b, bool division) {
    if (!std::isfinite(result)) [[unlikely]] {
        return NonFiniteResult(result, a, b, division);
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
inline double RoundToDouble(Extended value) {
    const double result = extended::ToDouble(value);
    if (std::isinf(result) && extended::IsFinite(value)) [[unlikely]] {
        ThrowFault(kOverflow);
    }
    return result;
}

}  // namespace evalcalc
