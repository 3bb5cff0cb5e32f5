#pragma once

#include <cstdint>

#include "extended/Bits.h"

// The working type of the maths functions: a 128-bit significand with
// truncating operations, about 120 good bits through a chain of them.
namespace evalcalc::soft::wide {

using bits::DoubleBits;
using bits::DoubleFromBits;
using bits::FullProduct;
using bits::LeadingZeros;
using bits::RoundsUpToEven;
using bits::U128;

inline constexpr std::uint64_t kLow64 = ~std::uint64_t{0};

// A binary floating value with a 128-bit significand: m * 2^(e - 127), m
// normalized (bit 127 set) or 0. Operations truncate, so a chain of them
// keeps about 120 correct bits, which leaves the final rounding to 64 or 53
// bits in doubt only when the exact value lies within about 2^-56 of the
// midpoint between two neighbours.
struct Wide {
    U128 m = 0;
    int e = 0;
    bool negative = false;
};

struct WideConstant {
    std::uint64_t high;
    std::uint64_t low;
    int e;
};

constexpr Wide Make(WideConstant c) {
    return Wide{(U128{c.high} << 64) | c.low, c.e, false};
}

// All constants below were printed once by a short mpmath script at 17400
// bits of working precision (2/pi) and 400 bits (the rest), each rounded to
// nearest at 128 bits; 2/pi is truncated, word by word.
inline constexpr Wide kHalfPi = Make({0xC90FDAA22168C234ULL, 0xC4C6628B80DC1CD1ULL, 0});
inline constexpr Wide kLn2 = Make({0xB17217F7D1CF79ABULL, 0xC9E3B39803F2F6AFULL, -1});
// ln 2 cut after 48 bits, so that k times it is exact for any |k| < 2^16,
// and the rest of ln 2 below it.
inline constexpr Wide kLn2High = Make({0xB17217F7D1CF0000ULL, 0x0000000000000000ULL, -1});
inline constexpr Wide kLn2Low = Make({0xF35793C7673007E5ULL, 0xED5E81E6864CE531ULL, -50});
inline constexpr Wide kInverseLn2 = Make({0xB8AA3B295C17F0BBULL, 0xBE87FED0691D3E89ULL, 0});
inline constexpr U128 kSqrt2Significand =
    (U128{0xB504F333F9DE6484ULL} << 64) | 0x597D89B3754ABE9FULL;
inline constexpr Wide kOne = Wide{U128{1} << 127, 0, false};
// The x87 logarithm is log2 x times its own ln 2 (ln 2 rounded to 64 bits,
// 0xB17217F7D1CF79AC * 2^-64), and the product is rounded once: that is
// ln x times this ratio, the 64-bit ln 2 over the true one.
inline constexpr Wide kX87Ln2Ratio = Make({0x8000000000000000ULL, 0x27085236BDD22DFBULL, 0});

inline Wide Normalized(U128 m, int e, bool negative) {
    if (m == 0) {
        return Wide{0, 0, false};
    }
    const int zeros = LeadingZeros(m);
    return Wide{m << zeros, e - zeros, negative};
}

inline Wide FromInteger(long long k) {
    const bool negative = k < 0;
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(k) : static_cast<unsigned long long>(k);
    return Normalized(U128{magnitude} << 64, 63, negative);
}

inline Wide Negated(Wide a) {
    if (a.m != 0) {
        a.negative = !a.negative;
    }
    return a;
}

inline Wide Scaled(Wide a, int powerOfTwo) {
    if (a.m != 0) {
        a.e += powerOfTwo;
    }
    return a;
}

inline bool MagnitudeBelow(const Wide& a, const Wide& b) {
    if (a.m == 0) {
        return b.m != 0;
    }
    if (b.m == 0) {
        return false;
    }
    return a.e < b.e || (a.e == b.e && a.m < b.m);
}

inline Wide Add(Wide a, Wide b) {
    if (b.m == 0) {
        return a;
    }
    if (a.m == 0) {
        return b;
    }
    if (MagnitudeBelow(a, b)) {
        const Wide t = a;
        a = b;
        b = t;
    }
    const int distance = a.e - b.e;
    const U128 aligned = distance >= 128 ? 0 : b.m >> distance;
    if (a.negative == b.negative) {
        const U128 sum = a.m + aligned;
        if (sum < a.m) {
            return Wide{(sum >> 1) | (U128{1} << 127), a.e + 1, a.negative};
        }
        return Wide{sum, a.e, a.negative};
    }
    return Normalized(a.m - aligned, a.e, a.negative);
}

inline Wide Subtract(Wide a, Wide b) {
    return Add(a, Negated(b));
}

// The top 128 bits of the 256-bit product, the lowest partial product left
// out but its carry kept.
inline Wide Multiply(const Wide& a, const Wide& b) {
    if (a.m == 0 || b.m == 0) {
        return Wide{0, 0, false};
    }
    const auto ah = static_cast<std::uint64_t>(a.m >> 64);
    const auto al = static_cast<std::uint64_t>(a.m);
    const auto bh = static_cast<std::uint64_t>(b.m >> 64);
    const auto bl = static_cast<std::uint64_t>(b.m);
    const U128 hh = FullProduct(ah, bh);
    const U128 hl = FullProduct(ah, bl);
    const U128 lh = FullProduct(al, bh);
    const U128 ll = FullProduct(al, bl);
    const U128 middle = (hl & kLow64) + (lh & kLow64) + (ll >> 64);
    U128 top = hh + (hl >> 64) + (lh >> 64) + (middle >> 64);
    const bool negative = a.negative != b.negative;
    if ((top >> 127) != 0) {
        return Wide{top, a.e + b.e + 1, negative};
    }
    top = (top << 1) | ((middle >> 63) & 1);
    return Wide{top, a.e + b.e, negative};
}

// 1/b from a 64-bit integer quotient and one Newton step.
inline Wide Reciprocal(const Wide& b) {
    const auto top = static_cast<std::uint64_t>(b.m >> 64);
    const U128 guess = ~U128{0} / top;
    Wide y = Normalized(guess, 62 - b.e, b.negative);
    const Wide two = Scaled(kOne, 1);
    const Wide product = Multiply(b, y);
    y = Multiply(y, Subtract(two, product));
    return y;
}

inline Wide Divide(const Wide& a, const Wide& b) {
    return Multiply(a, Reciprocal(b));
}

// m / 2^shift rounded to nearest, ties to even, for shift >= 1.
inline U128 RoundedShift(U128 m, int shift) {
    if (shift > 128) {
        return 0;
    }
    if (shift == 128) {
        return m > (U128{1} << 127) ? 1 : 0;
    }
    const U128 kept = m >> shift;
    const U128 rest = m & ((U128{1} << shift) - 1);
    const U128 half = U128{1} << (shift - 1);
    if (RoundsUpToEven(rest, half, (kept & 1) != 0)) {
        return kept + 1;
    }
    return kept;
}

// The nearest integer of a value of magnitude below 2^62.
inline long long NearestInteger(const Wide& a) {
    if (a.m == 0 || a.e < -2) {
        return 0;
    }
    const auto magnitude = static_cast<long long>(RoundedShift(a.m, 127 - a.e));
    return a.negative ? -magnitude : magnitude;
}

}  // namespace evalcalc::soft::wide
