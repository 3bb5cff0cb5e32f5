// The natural logarithm, by 2 atanh((m - 1)/(m + 1)) of the significand
// plus the exponent times ln 2, and the exponential, by a power of two times
// the Taylor series of a rest below ln 2 / 2; both series stop below 2^-125,
// so the value keeps about 120 good bits before its one rounding to 64 or 53.
#include <cstdint>

#include "extended/SoftMaths.h"
#include "extended/Wide.h"
#include "extended/WideFormats.h"
#include "extended/WideSeries.h"

namespace evalcalc::soft {

using namespace wide;

namespace wide {

// log x for x > 0: x = 2^e m with sqrt(1/2) <= m < sqrt 2, and
// log m = 2 atanh s with s = (m - 1)/(m + 1), |s| < 0.172, where 26 terms of
// the series leave less than 2^-130.
Wide LogCore(Wide x) {
    int e = x.e;
    Wide m = x;
    m.e = 0;
    if (m.m > kSqrt2Significand) {
        m.e = -1;
        ++e;
    }
    const Wide numerator = Subtract(m, kOne);
    const Wide logE = Multiply(FromInteger(e), kLn2);
    if (numerator.m == 0) {
        return logE;
    }
    const Wide s = Divide(numerator, Add(m, kOne));
    const Wide z = Multiply(s, s);
    const Wide logM = Scaled(Multiply(s, Series<26>(kInverseOdd, 1, 0, z, false)), 1);
    return Add(logE, logM);
}

// exp x for |x| < 2^14: x = k ln 2 + r, |r| <= ln 2 / 2, with k ln 2 taken
// in two parts so that x - k ln2High is exact; 28 terms of the series leave
// less than 2^-125.
Wide ExpCore(const Wide& x) {
    const long long k = NearestInteger(Multiply(x, kInverseLn2));
    const Wide kw = FromInteger(k);
    const Wide r = Subtract(Subtract(x, Multiply(kw, kLn2High)), Multiply(kw, kLn2Low));
    Wide sum = Constant(kInverseFactorials[27]);
    for (int n = 26; n >= 0; --n) {
        sum = Add(Constant(kInverseFactorials[n]), Multiply(r, sum));
    }
    return Scaled(sum, static_cast<int>(k));
}

}  // namespace wide

Extended80 LogExtended(Extended80 x) {
    switch (KindOf(x)) {
        case Kind::Zero:
            return Extended80{0x8000000000000000ULL, 0xFFFF};
        case Kind::NaN:
            return Quieted(x);
        case Kind::Infinity:
            return IsNegative(x) ? PositiveDefaultNaN() : x;
        case Kind::Invalid:
            return DefaultNaN();
        case Kind::Finite:
            break;
    }
    if (IsNegative(x)) {
        return PositiveDefaultNaN();
    }
    return ToExtended(Multiply(LogCore(FromExtended(x)), kX87Ln2Ratio));
}

Extended80 ExpExtended(Extended80 x) {
    switch (KindOf(x)) {
        case Kind::Zero:
            return ToExtended(kOne);
        case Kind::NaN:
            return Quieted(x);
        case Kind::Infinity:
            return IsNegative(x) ? Extended80{0, 0} : x;
        case Kind::Invalid:
            return DefaultNaN();
        case Kind::Finite:
            break;
    }
    // Beyond 2^14 the result is infinite or below half the smallest denormal.
    if (BiasedExponent(x) >= 16383 + 14) {
        return IsNegative(x) ? Extended80{0, 0} : Extended80{0x8000000000000000ULL, 0x7FFF};
    }
    return ToExtended(ExpCore(FromExtended(x)));
}

double LogDouble(double x) {
    const std::uint64_t bits = DoubleBits(x);
    if (IsNaNDouble(bits)) {
        return QuietedDouble(bits);
    }
    if ((bits << 1) == 0) {
        return DoubleFromBits(0x8000000000000000ULL | kInfinityDouble);
    }
    if ((bits >> 63) != 0) {
        return DoubleFromBits(kDefaultNaNDouble);
    }
    if (bits == kInfinityDouble) {
        return x;
    }
    return ToDouble(LogCore(WideFromDouble(x)));
}

double ExpDouble(double x) {
    const std::uint64_t bits = DoubleBits(x);
    if (IsNaNDouble(bits)) {
        return QuietedDouble(bits);
    }
    if (IsInfinityDouble(bits)) {
        return (bits >> 63) != 0 ? 0.0 : x;
    }
    // Beyond 2^11 the result is infinite or below half the smallest denormal.
    if (((bits >> 52) & 0x7FF) >= 1023 + 11) {
        return (bits >> 63) != 0 ? 0.0 : DoubleFromBits(kInfinityDouble);
    }
    return ToDouble(ExpCore(WideFromDouble(x)));
}

}  // namespace evalcalc::soft
