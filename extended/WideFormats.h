#pragma once

#include <bit>
#include <cstdint>

#include "extended/SoftExtended.h"
#include "extended/Wide.h"

// Wide values to and from the 80-bit and 64-bit formats, each rounded once,
// and the kinds of argument that the functions answer before computing.
namespace evalcalc::soft::wide {

inline constexpr std::uint16_t kNaNSignExponent = 0xFFFF;
inline constexpr std::uint64_t kDefaultNaNSignificand = 0xC000000000000000ULL;
inline constexpr std::uint64_t kQuietBitExtended = 0x4000000000000000ULL;
inline constexpr std::uint64_t kDefaultNaNDouble = 0xFFF8000000000000ULL;
inline constexpr std::uint64_t kQuietBitDouble = 0x0008000000000000ULL;
inline constexpr std::uint64_t kInfinityDouble = 0x7FF0000000000000ULL;

inline Extended80 DefaultNaN() {
    return Extended80{kDefaultNaNSignificand, kNaNSignExponent};
}

// glibc's logl answers a negative argument, and its sinl, cosl and tanl an
// unnormal, with the default NaN's sign cleared.
inline Extended80 PositiveDefaultNaN() {
    return Extended80{kDefaultNaNSignificand, 0x7FFF};
}

// Rounds to the x87 format: 64 significant bits, ties to even, gradual
// underflow to the denormals of exponent field 0, and infinity beyond the
// largest finite value.
inline Extended80 ToExtended(const Wide& w) {
    const std::uint16_t sign = w.negative ? 0x8000 : 0;
    if (w.m == 0) {
        return Extended80{0, sign};
    }
    long long biased = static_cast<long long>(w.e) + 16383;
    if (biased >= 1) {
        U128 significand = RoundedShift(w.m, 64);
        if ((significand >> 64) != 0) {
            significand >>= 1;
            ++biased;
        }
        if (biased >= 0x7FFF) {
            return Extended80{0x8000000000000000ULL, static_cast<std::uint16_t>(sign | 0x7FFF)};
        }
        return Extended80{static_cast<std::uint64_t>(significand),
                          static_cast<std::uint16_t>(sign | biased)};
    }
    const long long shift = 64 + 1 - biased;
    const auto significand =
        static_cast<std::uint64_t>(RoundedShift(w.m, shift > 200 ? 200 : static_cast<int>(shift)));
    // A denormal that rounds up to 2^63 is the smallest normal number.
    const std::uint16_t exponent = (significand >> 63) != 0 ? 1 : 0;
    return Extended80{significand, static_cast<std::uint16_t>(sign | exponent)};
}

// Rounds to the 64-bit format, ties to even, with gradual underflow; the
// carry of a rounding that fills the significand flows into the exponent
// field, and on into infinity from the largest finite value.
inline double ToDouble(const Wide& w) {
    const std::uint64_t sign = w.negative ? 0x8000000000000000ULL : 0;
    if (w.m == 0) {
        return DoubleFromBits(sign);
    }
    const long long biased = static_cast<long long>(w.e) + 1023;
    if (biased >= 2047) {
        return DoubleFromBits(sign | kInfinityDouble);
    }
    if (biased >= 1) {
        const auto significand = static_cast<std::uint64_t>(RoundedShift(w.m, 75));
        std::uint64_t bits = (static_cast<std::uint64_t>(biased - 1) << 52) + significand;
        if (bits >= kInfinityDouble) {
            bits = kInfinityDouble;
        }
        return DoubleFromBits(sign | bits);
    }
    const long long shift = 75 + 1 - biased;
    const auto significand =
        static_cast<std::uint64_t>(RoundedShift(w.m, shift > 200 ? 200 : static_cast<int>(shift)));
    return DoubleFromBits(sign | significand);
}

inline bool IsNegative(Extended80 x) {
    return (x.signExponent & 0x8000) != 0;
}

inline int BiasedExponent(Extended80 x) {
    return x.signExponent & 0x7FFF;
}

enum class Kind { Zero, Finite, Infinity, NaN, Invalid };

// Pseudo-infinities, pseudo-NaNs and unnormals (a nonzero exponent field
// without the integer bit) are operands the x87 refuses.
inline Kind KindOf(Extended80 x) {
    const int exponent = BiasedExponent(x);
    const bool integerBit = (x.significand >> 63) != 0;
    if (exponent == 0x7FFF) {
        if (!integerBit) {
            return Kind::Invalid;
        }
        return (x.significand << 1) == 0 ? Kind::Infinity : Kind::NaN;
    }
    if (exponent == 0) {
        return x.significand == 0 ? Kind::Zero : Kind::Finite;
    }
    return integerBit ? Kind::Finite : Kind::Invalid;
}

inline Extended80 Quieted(Extended80 x) {
    x.significand |= kQuietBitExtended;
    return x;
}

inline Wide FromExtended(Extended80 x) {
    const int exponent = BiasedExponent(x);
    return Normalized(U128{x.significand} << 64, (exponent == 0 ? 1 : exponent) - 16383,
                      IsNegative(x));
}

inline Extended80 ExtendedFromDouble(double value) {
    const std::uint64_t bits = DoubleBits(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF) {
        return Extended80{0x8000000000000000ULL | (fraction << 11),
                          static_cast<std::uint16_t>(sign | 0x7FFF)};
    }
    if (exponent == 0) {
        if (fraction == 0) {
            return Extended80{0, sign};
        }
        const int zeros = std::countl_zero(fraction);
        // fraction * 2^-1074 with its top bit moved to bit 63
        return Extended80{fraction << zeros,
                          static_cast<std::uint16_t>(sign | (16383 - 1074 + 63 - zeros))};
    }
    return Extended80{0x8000000000000000ULL | (fraction << 11),
                      static_cast<std::uint16_t>(sign | (exponent - 1023 + 16383))};
}

inline bool IsNaNDouble(std::uint64_t bits) {
    return (bits & 0x7FFFFFFFFFFFFFFFULL) > kInfinityDouble;
}

inline bool IsInfinityDouble(std::uint64_t bits) {
    return (bits & 0x7FFFFFFFFFFFFFFFULL) == kInfinityDouble;
}

inline double QuietedDouble(std::uint64_t bits) {
    return DoubleFromBits(bits | kQuietBitDouble);
}

inline Wide WideFromDouble(double x) {
    return FromExtended(ExtendedFromDouble(x));
}

}  // namespace evalcalc::soft::wide
