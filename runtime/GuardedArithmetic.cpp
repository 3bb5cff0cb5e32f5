#include "runtime/GuardedArithmetic.h"

#include <cstdint>
#include <cstring>

namespace evalcalc::guarded_detail {

namespace {

bool IsSignalling(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 51;
    return std::isnan(value) && (bits & kQuietBit) == 0;
}

}  // namespace

unsigned NonFiniteFault(double result, double a, double b, bool division) {
    if (std::isnan(result)) {
        const bool fromNumbers = !std::isnan(a) && !std::isnan(b);
        return fromNumbers || IsSignalling(a) || IsSignalling(b) ? kInvalidOperation : kNoFault;
    }
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return kNoFault;
    }
    return division && b == 0 ? kDivisionByZero : kOverflow;
}

}  // namespace evalcalc::guarded_detail
