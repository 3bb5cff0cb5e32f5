// Conversions between the 80-bit format and double, float and the integers.
// Widening is exact; narrowing rounds once to nearest, ties to even, from the
// exact value (an error of at most half a unit in the last place of the
// narrower format), as the x87's stores do.
#include <bit>
#include <cstdint>

#include "extended/SoftExtended.h"
#include "extended/Unpacked.h"

namespace evalcalc::soft {
namespace {

using namespace detail;

// The bits of x rounded to a binary interchange format with the given
// numbers of stored fraction and exponent bits, the sign at the top.
std::uint64_t Narrow(Extended80 x, int fractionBits, int exponentBits) {
    const std::int32_t bias = (std::int32_t{1} << (exponentBits - 1)) - 1;
    const std::uint64_t sign = static_cast<std::uint64_t>(SignBit(x))
                               << (fractionBits + exponentBits);
    const std::uint64_t infinityBits = static_cast<std::uint64_t>(2 * bias + 1) << fractionBits;
    if (IsNaN(x)) {
        const std::uint64_t payload = (x.significand & ~kExtendedIntegerBit) >> (63 - fractionBits);
        return sign | infinityBits | (std::uint64_t{1} << (fractionBits - 1)) | payload;
    }
    if (IsInf(x)) {
        return sign | infinityBits;
    }
    if (IsZero(x)) {
        return sign;
    }
    const Unpacked value = Unpack(x);
    if (value.exponent > bias) {
        return sign | infinityBits;
    }
    const std::int32_t smallest = 1 - bias;
    const std::int32_t used = value.exponent < smallest ? smallest : value.exponent;
    const std::int32_t shift = 63 - fractionBits + (used - value.exponent);
    std::uint64_t mantissa = 0;
    if (shift <= 64) {
        mantissa = shift == 64 ? 0 : value.significand >> shift;
        const std::uint64_t dropped =
            shift == 64 ? value.significand : value.significand & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (RoundsUpToEven(dropped, half, (mantissa & 1) != 0)) {
            ++mantissa;
        }
    }
    // The mantissa's leading bit adds one to the exponent field, a carry out
    // of rounding another; below the normal range the field stays 0 until
    // the rounding reaches the smallest normal.
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(used + bias - 1) << fractionBits) + mantissa;
    return sign | (bits >= infinityBits ? infinityBits : bits);
}

}  // namespace

Extended80 FromDouble(double x) {
    const auto bits = BitCast<std::uint64_t>(x);
    const bool negative = (bits >> 63) != 0;
    const auto field = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFu;
    if (field == 0x7FF) {
        if (fraction == 0) {
            return Infinity(negative);
        }
        return Make(negative, kMaxField, kExtendedIntegerBit | kQuietBit | (fraction << 11));
    }
    if (field == 0) {
        if (fraction == 0) {
            return Zero(negative);
        }
        const int shift = std::countl_zero(fraction);
        return Make(negative, 63 - shift - 1074 + kBias, fraction << shift);
    }
    return Make(negative, field - 1023 + kBias, kExtendedIntegerBit | (fraction << 11));
}

Extended80 FromFloat(float x) {
    const auto bits = BitCast<std::uint32_t>(x);
    const bool negative = (bits >> 31) != 0;
    const auto field = static_cast<std::int32_t>((bits >> 23) & 0xFF);
    const std::uint64_t fraction = bits & 0x7FFFFFu;
    if (field == 0xFF) {
        if (fraction == 0) {
            return Infinity(negative);
        }
        return Make(negative, kMaxField, kExtendedIntegerBit | kQuietBit | (fraction << 40));
    }
    if (field == 0) {
        if (fraction == 0) {
            return Zero(negative);
        }
        const int shift = std::countl_zero(fraction);
        return Make(negative, 63 - shift - 149 + kBias, fraction << shift);
    }
    return Make(negative, field - 127 + kBias, kExtendedIntegerBit | (fraction << 40));
}

Extended80 FromUint64(std::uint64_t x) {
    if (x == 0) {
        return Zero(false);
    }
    const int shift = std::countl_zero(x);
    return Make(false, 63 - shift + kBias, x << shift);
}

Extended80 FromInt64(std::int64_t x) {
    // The magnitude of the most negative value fits the unsigned type.
    const std::uint64_t magnitude =
        x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
    const Extended80 result = FromUint64(magnitude);
    return x < 0 ? Negate(result) : result;
}

double ToDouble(Extended80 x) {
    return BitCast<double>(Narrow(x, 52, 11));
}

float ToFloat(Extended80 x) {
    return BitCast<float>(static_cast<std::uint32_t>(Narrow(x, 23, 8)));
}

}  // namespace evalcalc::soft
