#pragma once

#include <bit>
#include <cstdint>

#include "extended/Bits.h"
#include "extended/SoftExtended.h"

// The pieces of an 80-bit value that the arithmetic, the conversions and the
// decimal writer take apart and put together alike.
namespace evalcalc::soft::detail {

using bits::BitCast;
using bits::FullProduct;
using bits::LeadingZeros;
using bits::RoundsUpToEven;
using bits::U128;

constexpr std::int32_t kBias = 16383;
constexpr std::int32_t kMaxField = 0x7FFF;
constexpr std::uint64_t kQuietBit = 0x4000000000000000u;
constexpr std::uint64_t kHalf = 0x8000000000000000u;

// A finite nonzero value as (-1)^negative * significand * 2^(exponent - 63),
// the significand's bit 63 set. Subnormal inputs come out normalized, with
// an exponent below the format's smallest.
struct Unpacked {
    bool negative;
    std::int32_t exponent;
    std::uint64_t significand;
};

constexpr std::int32_t Field(Extended80 x) {
    return x.signExponent & kExtendedExponentMask;
}

inline Unpacked Unpack(Extended80 x) {
    const std::int32_t field = Field(x);
    if (field == 0) {
        const int shift = std::countl_zero(x.significand);
        return {SignBit(x), 1 - kBias - shift, x.significand << shift};
    }
    return {SignBit(x), field - kBias, x.significand};
}

constexpr Extended80 Make(bool negative, std::int32_t field, std::uint64_t significand) {
    return {significand, static_cast<std::uint16_t>((negative ? kExtendedSignBit : 0) | field)};
}

constexpr Extended80 Infinity(bool negative) {
    return Make(negative, kMaxField, kExtendedIntegerBit);
}
constexpr Extended80 Zero(bool negative) {
    return Make(negative, 0, 0);
}
constexpr Extended80 Quiet(Extended80 x) {
    return {x.significand | kQuietBit, x.signExponent};
}

}  // namespace evalcalc::soft::detail
