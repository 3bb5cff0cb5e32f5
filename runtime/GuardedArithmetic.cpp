/*
 * Handles guarded results that are not finite: one function names the fault, the other throws it
 * or returns the value carried through.
 */
#include "runtime/GuardedArithmetic.h"

#include <cstdint>

#include "extended/Bits.h"

namespace evalcalc::guarded_detail {

unsigned NonFiniteFault(double result, double a, double b, bool division) {
    if (std::isnan(result)) {
        const bool fromNumbers = !std::isnan(a) && !std::isnan(b);
        return fromNumbers || bits::IsSignallingNaN(a) || bits::IsSignallingNaN(b)
                   ? kInvalidOperation
                   : kNoFault;
    }
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return kNoFault;
    }
    // Both operands are finite here: 1/0 is a division by zero, 1e308*10 an overflow.
    return division && b == 0 ? kDivisionByZero : kOverflow;
}

double NonFiniteResult(double result, double a, double b, bool division) {
    if (const unsigned fault = NonFiniteFault(result, a, b, division); fault != kNoFault) {
        ThrowFault(fault);
    }
    if (std::isnan(result)) {
        // Without a fault, a not-a-number result means an operand was one; a wins over b.
        return bits::Quieted(std::isnan(a) ? a : b);
    }
    return result;
}

}  // namespace evalcalc::guarded_detail
