/*
 * Compares the software conversions between 80-bit values, double, float and 64-bit integers with
 * what the x87 gives for the same operand. NarrowingOperand builds operands close to rounding ties
 * and range limits; the random tests convert each operand once in software and once by a hardware
 * cast, and hand the outcome to a Tally. A last table holds chosen ties and limits. Results are
 * compared as bits, which tells -0 from +0 and one NaN payload from another. All of it is built
 * only where EVALCALC_X87_LONG_DOUBLE is set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>

#include "extended/SoftExtended.h"
#include "tests/extended/X87Comparison.h"
#include "tests/support/TableRow.h"

namespace evalcalc::soft {
namespace {

#if EVALCALC_X87_LONG_DOUBLE

// Extended values at the edges of the double and float ranges, with the
// bits below the narrow format's last place set to halfway or one unit off.
Extended80 NarrowingOperand(Operands& operands, std::int32_t bias, int fractionBits) {
    // Some operands come from the general generator, so that special encodings are not left out by
    // the construction below.
    if (operands.Below(4) == 0) {
        return operands.Any();
    }
    const bool negative = operands.Coin();
    std::int32_t exponent;
    switch (operands.Below(4)) {
        case 0:  // the subnormal range of the narrow format and just below it
            exponent = operands.Between(-bias - fractionBits - 3, -bias + 2);
            break;
        case 1:  // overflow
            exponent = operands.Between(bias - 2, bias + 1);
            break;
        default:
            exponent = operands.Between(-bias - fractionBits - 3, bias + 1);
            break;
    }
    // The last place kept lies at bit 63 - fractionBits of the significand,
    // higher still for narrow subnormals.
    const std::int32_t smallest = 1 - bias;
    // For a normal double the shift is 63 - 52 = 11. Below the smallest exponent, -1022, each step
    // loses one more bit: at -1030 the shift is 11 + 8 = 19.
    const int shift = 63 - fractionBits + (exponent < smallest ? smallest - exponent : 0);
    std::uint64_t significand = operands.Bits();
    // Beyond 63 the whole significand lies below the last place, and shifting a 64-bit word that
    // far is undefined, so the random bits stay as they are. The other exclusion leaves some
    // operands at an arbitrary distance from a tie.
    if (shift <= 63 && operands.Below(3) != 0) {
        const std::uint64_t low = std::uint64_t{1} << shift;
        // Clears what lies below the last place, then puts in half of it, less one, exactly, or
        // plus one. With a shift of 11, low is 2048 and the bits below become 1023, 1024 or 1025.
        significand = (significand & ~(low - 1)) + low / 2 + operands.Below(3) - 1;
    }
    // The exponent so far is unbiased; 16383 is the bias of the 80-bit format.
    return Operands::Make(negative, exponent + 16383, significand);
}

TEST(SoftExtendedTest, ConversionsToDoubleAndFloatMatchTheX87BitForBit) {
    Operands operands(0x5EED0084u);
    Tally toDouble("ToDouble");
    Tally toFloat("ToFloat");
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const Extended80 x = NarrowingOperand(operands, 1023, 52);
        // The volatile variable makes the compiler carry out the conversion and store a true
        // double. The unary plus below reads it back as a plain value for bit_cast.
        const volatile double hardwareDouble = static_cast<double>(ToHardware(x));
        toDouble.Check(std::bit_cast<std::uint64_t>(ToDouble(x)) ==
                           std::bit_cast<std::uint64_t>(+hardwareDouble),
                       Describe(x));
        // The float is narrowed straight from 80 bits, with its own operand. Going through double
        // would round twice and could miss a tie.
        const Extended80 y = NarrowingOperand(operands, 127, 23);
        const volatile float hardwareFloat = static_cast<float>(ToHardware(y));
        toFloat.Check(std::bit_cast<std::uint32_t>(ToFloat(y)) ==
                          std::bit_cast<std::uint32_t>(+hardwareFloat),
                      Describe(y));
    }
}

TEST(SoftExtendedTest, ConversionsFromDoubleFloatAndIntegersMatchTheX87BitForBit) {
    Operands operands(0x5EED0085u);
    Tally fromDouble("FromDouble");
    Tally fromFloat("FromFloat");
    Tally fromInt64("FromInt64");
    Tally fromUint64("FromUint64");
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        // Every class of double and float: subnormals, NaN payloads of both
        // kinds, infinities, zeros and the rest, by their bits.
        std::uint64_t bits = operands.Bits();
        switch (operands.Below(4)) {
            case 0:
                // Clears the exponent, leaving a zero or a subnormal. A shift of 0 keeps the sign
                // and the full fraction; a larger one shortens the fraction, and the mask's top
                // bit then lets one lower bit through in place of the sign.
                bits &= 0x800FFFFFFFFFFFFFu >> (operands.Below(2) * operands.Below(52));
                break;
            case 1:
                // An exponent of all ones makes an infinity or a NaN. The mask below keeps of the
                // fraction only its lowest bit, which gives an infinity or a signalling NaN with
                // payload 1.
                bits |= 0x7FF0000000000000u;
                if (operands.Coin()) {
                    bits &= 0xFFF0000000000001u;
                }
                break;
            default:
                break;
        }
        const double d = std::bit_cast<double>(bits);
        fromDouble.Check(SameBits(FromDouble(d), FromHardware(static_cast<long double>(d))),
                         std::to_string(bits));
        // The float takes the upper half of the double's bits. The two adjustments that follow are
        // independent; when both apply, the result is an infinity or a NaN with a possibly
        // shortened payload.
        std::uint32_t bits32 = static_cast<std::uint32_t>(bits >> 32);
        if (operands.Below(4) == 0) {
            bits32 &= 0x807FFFFFu >> operands.Below(24);
        }
        if (operands.Below(4) == 0) {
            bits32 |= 0x7F800000u;
        }
        const float f = std::bit_cast<float>(bits32);
        fromFloat.Check(SameBits(FromFloat(f), FromHardware(static_cast<long double>(f))),
                        std::to_string(bits32));
        // Shifting by 0 to 63 gives integers of every length. The 64-bit significand holds each of
        // them exactly, so no rounding enters.
        const std::uint64_t integer = operands.Bits() >> operands.Below(64);
        const auto signedInteger =
            static_cast<std::int64_t>(operands.Coin() ? 0 - integer : integer);
        fromInt64.Check(SameBits(FromInt64(signedInteger),
                                 FromHardware(static_cast<long double>(signedInteger))),
                        std::to_string(signedInteger));
        fromUint64.Check(
            SameBits(FromUint64(integer), FromHardware(static_cast<long double>(integer))),
            std::to_string(integer));
    }
}

TEST(SoftExtendedTest, NamedNarrowingCasesMatchTheX87) {
    struct Row {
        int line;
        long double x;
    };
    // Ties at the last place of a double: to even, down and up; the largest
    // double rounding up to infinity; ties among double subnormals.
    static const Row kRows[] = {
        ROW(1.0L + 0x1p-53L),
        ROW(1.0L + 0x1p-52L + 0x1p-53L),
        ROW(-(1.0L + 0x1p-53L + 0x1p-63L)),
        ROW(0x1.fffffffffffff8p1023L),
        ROW(0x1.fffffffffffff7fep1023L),
        ROW(0x1p-1075L),
        ROW(0x1.8p-1074L),
        ROW(0x1.0000000000001p-1075L),
        ROW(0x1.ffffffffffffffp-1023L),
        ROW(0x1.000001p0L),
        ROW(0x1.ffffffp127L),
        ROW(0x1p-150L),
    };
    // Worked cases: 1 + 2^-53 is a tie and goes down to the even 1, while 1 + 2^-52 + 2^-53 goes
    // up to 1 + 2^-51. 2^-1075 is half the smallest subnormal and goes to 0; 1.5 * 2^-1074 goes to
    // 2^-1073. For float, 2^-150 is likewise half its smallest subnormal. Every row is narrowed to
    // both formats.
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        const Extended80 x = FromHardware(row.x);
        const volatile double d = static_cast<double>(row.x);
        const volatile float f = static_cast<float>(row.x);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ToDouble(x)), std::bit_cast<std::uint64_t>(+d))
            << Describe(x);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(ToFloat(x)), std::bit_cast<std::uint32_t>(+f))
            << Describe(x);
    }
}

#endif

}  // namespace
}  // namespace evalcalc::soft
