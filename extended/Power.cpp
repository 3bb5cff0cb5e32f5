// x^y for doubles: exact where the result's odd part fits in 128 bits, by
// repeated squaring where that leaves the rounding in no doubt, else as
// exp(y log x) in wide arithmetic, whose error stays below 2^-110 of the
// result; rounded once to 53 bits.
#include <bit>
#include <cstdint>

#include "extended/SoftMaths.h"
#include "extended/Wide.h"
#include "extended/WideFormats.h"
#include "extended/WideSeries.h"

namespace evalcalc::soft {

using namespace wide;

namespace {

// 0: not an integer, 1: an odd integer, 2: an even integer (finite y only)
int IntegerKind(std::uint64_t bits) {
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if ((bits << 1) == 0) {
        return 2;
    }
    if (exponent < 1023) {
        return 0;
    }
    if (exponent >= 1023 + 53) {
        return 2;
    }
    const int fractionBits = 1075 - exponent;  // bits below the units bit, 0..52
    const std::uint64_t significand =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    if (fractionBits > 0 && (significand & ((std::uint64_t{1} << fractionBits) - 1)) != 0) {
        return 0;
    }
    return ((significand >> fractionBits) & 1) != 0 ? 1 : 2;
}

// |x|^n exactly, when n is a whole number from 1 to 127 and the odd part of
// the result fits in 128 bits, or x is a power of two: then the one rounding
// gives ties exactly as the exact value does (27-bit odd numbers squared, for
// one, fall exactly halfway between two doubles).
bool ExactPower(double x, double y, Wide& result) {
    const std::uint64_t bits = DoubleBits(x);
    const std::uint64_t yBits = DoubleBits(y);
    const int yExponent = static_cast<int>((yBits >> 52) & 0x7FF);
    if (yExponent > 1023 + 20) {
        return false;
    }
    const long long n = static_cast<long long>(y);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t odd = bits & ((std::uint64_t{1} << 52) - 1);
    int scale = -1074;
    if (exponent != 0) {
        odd |= std::uint64_t{1} << 52;
        scale = exponent - 1075;
    }
    const int trailing = std::countr_zero(odd);
    odd >>= trailing;
    scale += trailing;
    if (odd == 1) {
        result = Wide{U128{1} << 127, static_cast<int>(scale * n), false};
        return true;
    }
    if (n < 1 || n > 127) {
        return false;
    }
    U128 power = 1;
    for (long long i = 0; i < n; ++i) {
        if (power > (~U128{0}) / odd) {
            return false;
        }
        power *= odd;
    }
    result = Normalized(power, 127 + static_cast<int>(scale * n), false);
    return true;
}

// |x|^n for a whole n with 0 < |n| <= 1024, by squaring and multiplying in
// 128 bits (then one reciprocal for a negative n), when the result is a
// normal double that its rounding leaves in no doubt. Each of the at most
// 21 operations truncates by less than 2^-126 of its value, and squaring
// doubles the error a factor brings, so the result is within (n + 21) *
// 2^-126, at most 2^-114, of |x|^n. When it lies farther than 2^-104 from
// a midpoint between two doubles, the exact value, and the logarithm and
// exponential's answer too (whose error, that of y ln x at most 710, stays
// below 2^-110), round to the same double as it does; false otherwise (in all but about one result
// in 2^50) and for results outside the normal range, to take that path instead.
bool IntegerPower(double x, double y, Wide& result) {
    if (y > 1024 || y < -1024) {
        return false;
    }
    const long long n = static_cast<long long>(y);
    unsigned long long k = static_cast<unsigned long long>(n < 0 ? -n : n);
    Wide square = WideFromDouble(x);
    Wide power;
    bool first = true;
    for (;;) {
        if ((k & 1) != 0) {
            power = first ? square : Multiply(power, square);
            first = false;
        }
        k >>= 1;
        if (k == 0) {
            break;
        }
        square = Multiply(square, square);
    }
    if (n < 0) {
        power = Reciprocal(power);
    }
    const long long biased = static_cast<long long>(power.e) + 1023;
    if (biased < 1 || biased > 2046) {
        return false;
    }
    // The 75 bits below the double's 53, against their midpoint.
    const U128 below = power.m & ((U128{1} << 75) - 1);
    const U128 half = U128{1} << 74;
    const U128 distance = below > half ? below - half : half - below;
    if (distance < (U128{1} << 24)) {
        return false;
    }
    result = power;
    return true;
}

}  // namespace

double PowDouble(double x, double y) {
    const std::uint64_t xBits = DoubleBits(x);
    const std::uint64_t yBits = DoubleBits(y);
    const std::uint64_t xMagnitude = xBits & 0x7FFFFFFFFFFFFFFFULL;
    const std::uint64_t yMagnitude = yBits & 0x7FFFFFFFFFFFFFFFULL;
    const std::uint64_t oneBits = 0x3FF0000000000000ULL;
    if (yMagnitude == 0 || xBits == oneBits) {
        return 1.0;
    }
    if (IsNaNDouble(xBits)) {
        return QuietedDouble(xBits);
    }
    if (IsNaNDouble(yBits)) {
        return QuietedDouble(yBits);
    }
    const bool xNegative = (xBits >> 63) != 0;
    const bool yNegative = (yBits >> 63) != 0;
    if (yMagnitude == kInfinityDouble) {
        if (xMagnitude == oneBits) {
            return 1.0;
        }
        const bool large = xMagnitude > oneBits;
        return (large != yNegative) ? DoubleFromBits(kInfinityDouble) : 0.0;
    }
    const int yKind = IntegerKind(yBits);
    const bool oddInteger = yKind == 1;
    const std::uint64_t resultSign = (xNegative && oddInteger) ? 0x8000000000000000ULL : 0;
    if (xMagnitude == 0 || xMagnitude == kInfinityDouble) {
        const bool infinite = (xMagnitude == 0) == yNegative;
        return DoubleFromBits(resultSign | (infinite ? kInfinityDouble : 0));
    }
    if (xNegative && yKind == 0) {
        return DoubleFromBits(kDefaultNaNDouble);
    }
    const double magnitude = DoubleFromBits(xMagnitude);
    Wide result;
    if (yKind != 0 && ExactPower(magnitude, y, result)) {
        // glibc's pow, whose answers these stand in for, rounds most exact
        // results that lie halfway between two doubles away from zero (3^34,
        // 10^23), but squares and powers of two to even: a sticky bit below
        // the halfway point does the former, and changes no result that is
        // not halfway.
        if (y != 2 && (DoubleBits(magnitude) & ((std::uint64_t{1} << 52) - 1)) != 0) {
            result.m |= 1;
        }
    } else if (yKind == 0 || !IntegerPower(magnitude, y, result)) {
        const Wide t = Multiply(WideFromDouble(y), LogCore(WideFromDouble(magnitude)));
        if (t.m != 0 && t.e >= 11) {
            // beyond 2^11 the result is infinite or below half the smallest denormal
            return DoubleFromBits(resultSign | (t.negative ? 0 : kInfinityDouble));
        }
        result = ExpCore(t);
    }
    result.negative = resultSign != 0;
    return ToDouble(result);
}

}  // namespace evalcalc::soft
