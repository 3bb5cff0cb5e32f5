// The arctangent: from the nearest sixteenth k/16 of the argument (or of its
// reciprocal beyond 1), atan(k/16) from a table plus the series of the
// small rest, which 14 terms take below 2^-130; about 120 good bits, rounded
// once to 64 or 53.
#include <cstdint>

#include "extended/SoftMaths.h"
#include "extended/Wide.h"
#include "extended/WideFormats.h"
#include "extended/WideSeries.h"

namespace evalcalc::soft {

using namespace wide;

namespace {

// atan(k/16) for k = 1..16.
constexpr WideConstant kAtanSixteenths[] = {
    {0xFFAADDB967EF4E36ULL, 0xCB2792DC0E2E0D51ULL, -5},  // atan(1/16)
    {0xFEADD4D5617B6E32ULL, 0xC897989F3E888EF8ULL, -4},  // atan(2/16)
    {0xBDCBDA5E72D81134ULL, 0x7B0B4F881C9C7488ULL, -3},  // atan(3/16)
    {0xFADBAFC96406EB15ULL, 0x6DC79EF5F7A217E6ULL, -3},  // atan(4/16)
    {0x9B13B9B83F5E5E69ULL, 0xC5ABB498D27AF328ULL, -2},  // atan(5/16)
    {0xB7B0CA0F26F78473ULL, 0x8AA32122DCFE4483ULL, -2},  // atan(6/16)
    {0xD327761E611FE5B6ULL, 0x427C95E9001E7136ULL, -2},  // atan(7/16)
    {0xED63382B0DDA7B45ULL, 0x6FE445ECBC3A8D03ULL, -2},  // atan(8/16)
    {0x832BF4A6D9867E2AULL, 0x4B6A09CB61A515C1ULL, -1},  // atan(9/16)
    {0x8F005D5EF7F59F9BULL, 0x5C835E1665C43748ULL, -1},  // atan(10/16)
    {0x9A2F80E671BDDA20ULL, 0x4226F8E2204FF3BDULL, -1},  // atan(11/16)
    {0xA4BC7D1934F70924ULL, 0x19A87F2A457DAC9FULL, -1},  // atan(12/16)
    {0xAEAC4C38B4D8C080ULL, 0x14725E2F3E52070AULL, -1},  // atan(13/16)
    {0xB8053E2BC2319E73ULL, 0xCB2DA55210A4443DULL, -1},  // atan(14/16)
    {0xC0CE85B8AC526640ULL, 0x89DD62C46E92FA25ULL, -1},  // atan(15/16)
    {0xC90FDAA22168C234ULL, 0xC4C6628B80DC1CD1ULL, -1},  // atan(16/16)
};

// atan a for 0 <= a <= 1: atan a = atan(k/16) + atan t with k/16 the
// sixteenth nearest a and t = (a - k/16) / (1 + a k/16), |t| <= 1/32, where
// 14 terms of the series leave less than 2^-130.
Wide AtanUnit(const Wide& a) {
    const long long k = NearestInteger(Scaled(a, 4));
    Wide t = a;
    Wide base;
    if (k > 0) {
        const Wide c = Scaled(FromInteger(k), -4);
        t = Divide(Subtract(a, c), Add(kOne, Multiply(a, c)));
        base = Constant(kAtanSixteenths[k - 1]);
    }
    const Wide z = Multiply(t, t);
    return Add(base, Multiply(t, Series<14>(kInverseOdd, 1, 0, z, true)));
}

// atan of any finite value
Wide AtanCore(Wide a) {
    const bool negative = a.negative;
    a.negative = false;
    Wide result;
    if (a.e >= 1 || (a.e == 0 && a.m > kOne.m)) {
        result = Subtract(kHalfPi, AtanUnit(Reciprocal(a)));
    } else {
        result = AtanUnit(a);
    }
    result.negative = negative && result.m != 0;
    return result;
}

}  // namespace

Extended80 AtanExtended(Extended80 x) {
    switch (KindOf(x)) {
        case Kind::Zero:
            return x;
        case Kind::NaN:
            return Quieted(x);
        case Kind::Infinity: {
            Wide result = kHalfPi;
            result.negative = IsNegative(x);
            return ToExtended(result);
        }
        case Kind::Invalid:
            return DefaultNaN();
        case Kind::Finite:
            break;
    }
    return ToExtended(AtanCore(FromExtended(x)));
}

double AtanDouble(double x) {
    const std::uint64_t bits = DoubleBits(x);
    if (IsNaNDouble(bits)) {
        return QuietedDouble(bits);
    }
    if (IsInfinityDouble(bits)) {
        Wide result = kHalfPi;
        result.negative = (bits >> 63) != 0;
        return ToDouble(result);
    }
    if ((bits << 1) == 0) {
        return x;
    }
    return ToDouble(AtanCore(WideFromDouble(x)));
}

}  // namespace evalcalc::soft
