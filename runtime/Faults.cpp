/*
 * Turns a fault set into one exception; the order of the tests is the precedence.
 */
#include "runtime/Faults.h"

namespace evalcalc {

void ThrowFault(unsigned faults) {
    if (faults & kInvalidOperation) {
        throw FloatInvalidOperationError();
    }
    if (faults & kDivisionByZero) {
        throw FloatDivideByZeroError();
    }
    // Reached for whatever is left, an empty set included.
    throw FloatOverflowError();
}

}  // namespace evalcalc
