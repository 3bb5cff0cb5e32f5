#include "runtime/Faults.h"

#include <cstdint>
#include <cstring>

namespace evalcalc {

void ThrowFault(int raised) {
    ClearFaultFlags();
    if (raised & FE_INVALID) {
        throw FloatInvalidOperationError();
    }
    if (raised & FE_DIVBYZERO) {
        throw FloatDivideByZeroError();
    }
    throw FloatOverflowError();
}

namespace guarded_detail {

namespace {

bool IsSignalling(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 51;
    return std::isnan(value) && (bits & kQuietBit) == 0;
}

}  // namespace

int NonFiniteFault(double result, double a, double b, bool division) {
    if (std::isnan(result)) {
        const bool fromNumbers = !std::isnan(a) && !std::isnan(b);
        return fromNumbers || IsSignalling(a) || IsSignalling(b) ? FE_INVALID : 0;
    }
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return 0;
    }
    return division && b == 0 ? FE_DIVBYZERO : FE_OVERFLOW;
}

}  // namespace guarded_detail

}  // namespace evalcalc
