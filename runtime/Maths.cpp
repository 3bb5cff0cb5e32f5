#include "runtime/Maths.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "runtime/Faults.h"
#include "runtime/RuntimeErrors.h"

namespace evalcalc {

namespace {

double FirstBuildPower(double base, double exponent) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (std::isnan(base) || std::isnan(exponent)) {
        return std::pow(base, exponent);
    }
    if (base == 0 && exponent == 0) {
        ReportRuntimeError("pow", "DOMAIN");
        return 1;
    }
    if (base == 0 && exponent < 0) {
        ReportRuntimeError("pow", "DOMAIN");
        return infinity;
    }
    if (base < 0 && std::isfinite(exponent) && exponent != std::trunc(exponent)) {
        ReportRuntimeError("pow", "DOMAIN");
        return std::numeric_limits<double>::quiet_NaN();
    }
    ClearFaultFlags();
    const double result = std::pow(base, exponent);
    const bool overflowed = std::fetestexcept(FE_OVERFLOW) != 0;
    ClearFaultFlags();
    if (overflowed) {
        ReportRuntimeError("pow", "OVERFLOW");
        return infinity;
    }
    // The first build's maths library flushes results below the smallest
    // normal number to zero, silently.
    if (result != 0 && std::fabs(result) < std::numeric_limits<double>::min()) {
        return 0;
    }
    return result;
}

}  // namespace

double Power(double base, double exponent, Build build) {
    if (build == Build::First) {
        return FirstBuildPower(base, exponent);
    }
    ClearFaultFlags();
    volatile double result = std::pow(base, exponent);
    ThrowIfFaultFlagged();
    return result;
}

}  // namespace evalcalc
