#include "runtime/Faults.h"

#include <cmath>

namespace evalcalc {

void ThrowIfFaultFlagged() {
    const int raised = std::fetestexcept(kFaultFlags);
    if (raised == 0) {
        return;
    }
    std::feclearexcept(kFaultFlags);
    if (raised & FE_INVALID) {
        throw FloatInvalidOperationError();
    }
    if (raised & FE_DIVBYZERO) {
        throw FloatDivideByZeroError();
    }
    throw FloatOverflowError();
}

namespace {

// The volatile store keeps the compiler from moving the operation past the
// flag test that follows it.
template <class Operation>
double Guarded(Operation operation) {
    ClearFaultFlags();
    volatile double result = operation();
    ThrowIfFaultFlagged();
    return result;
}

}  // namespace

double GuardedAdd(double a, double b) {
    return Guarded([=] { return a + b; });
}
double GuardedSubtract(double a, double b) {
    return Guarded([=] { return a - b; });
}
double GuardedMultiply(double a, double b) {
    return Guarded([=] { return a * b; });
}
double GuardedDivide(double a, double b) {
    return Guarded([=] { return a / b; });
}

double RoundToDouble(long double value) {
    return Guarded([=] { return static_cast<double>(value); });
}

}  // namespace evalcalc
