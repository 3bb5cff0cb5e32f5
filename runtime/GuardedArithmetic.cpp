#include "runtime/GuardedArithmetic.h"

#include <cstdint>

#include "extended/Bits.h"

namespace evalcalc::guarded_detail {

namespace {

bool IsSignalling(double value) {
    const std::uint64_t bits = bits::DoubleBits(value);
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
