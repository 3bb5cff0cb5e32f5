/*
 * Checks the software 80-bit arithmetic against the processor's x87 unit, bit for bit. The random
 * tests draw operands from a seeded generator, run each operation in software and, after
 * ToHardware, in hardware, bring the second result back with FromHardware and pass the verdict to
 * a Tally together with a description of the operands. A table of chosen cases covers the edges of
 * the format by name. Where long double is not the x87 format, a single skipped test takes the
 * place of them all.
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

// One operation in both forms. The two functions must take their operands in the same order, since
// Subtract and Divide depend on it. The pairing selects how Pair draws the operands, and the seed
// fixes the sequence.
struct Binary {
    const char* name;
    Extended80 (*soft)(Extended80, Extended80);
    long double (*hardware)(long double, long double);
    Pairing pairing;
    std::uint64_t seed;
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failure would print the struct
// as raw bytes.
void PrintTo(const Binary& operation, std::ostream* stream) {
    *stream << operation.name;
}

class SoftExtendedBinaryTest : public testing::TestWithParam<Binary> {};

TEST_P(SoftExtendedBinaryTest, MatchesTheX87BitForBit) {
    const Binary& operation = GetParam();
    // The same seed gives the same operands on each run, so a mismatch can be repeated. Adding,
    // removing or reordering draws in the loop changes the operands that follow.
    Operands operands(operation.seed);
    Tally tally(operation.name);
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        auto [a, b] = Pair(operands, operation.pairing);
        // The same operand twice, or with its sign or quiet bit turned:
        // the x87's choice between two NaNs with equal significands.
        switch (operands.Below(32)) {
            case 0:
                b = a;
                break;
            case 1:
                b = Negate(a);
                break;
            case 2:
                // Bit 62 is the quiet bit, just below the explicit integer bit 63. A significand
                // of 0xA000000000000000, a signalling NaN, becomes 0xE000000000000000, a quiet one
                // that is otherwise the same. An operand that is not a NaN is simply repeated.
                b = IsNaN(a) ? Extended80{a.significand ^ (std::uint64_t{1} << 62), a.signExponent}
                             : a;
                break;
            default:
                break;
        }
        // The switch changes only b, so without the swap the altered operand would always stand on
        // the right, and the choice between two NaNs would be tried in one order only.
        if (operands.Coin()) {
            std::swap(a, b);
        }
        const Extended80 soft = operation.soft(a, b);
        const Extended80 hardware = FromHardware(operation.hardware(ToHardware(a), ToHardware(b)));
        // Bits are compared rather than values, because a NaN is not equal to itself and +0 equals
        // -0.
        tally.Check(SameBits(soft, hardware), Describe(a) + " , " + Describe(b) + " -> " +
                                                  Describe(soft) + ", x87 " + Describe(hardware));
    }
}

// Add and Subtract share a pairing but not a seed, so they are not fed the same sequence.
INSTANTIATE_TEST_SUITE_P(
    Operations, SoftExtendedBinaryTest,
    testing::Values(Binary{"Add", Add, HardwareAdd, Pairing::Sum, 0x5EED0090u},
                    Binary{"Subtract", Subtract, HardwareSubtract, Pairing::Sum, 0x5EED0091u},
                    Binary{"Multiply", Multiply, HardwareMultiply, Pairing::Product, 0x5EED0092u},
                    Binary{"Divide", Divide, HardwareDivide, Pairing::Quotient, 0x5EED0093u}),
    [](const testing::TestParamInfo<Binary>& info) { return std::string(info.param.name); });

TEST(SoftExtendedTest, SqrtMatchesTheX87BitForBit) {
    Operands operands(0x5EED0081u);
    Tally tally("Sqrt");
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        // Half of the draws come from NearHalfwayRadicand and half from Any, as roots close to the
        // midpoint of two neighbouring results are where a rounding mistake shows.
        const Extended80 x = operands.Coin() ? operands.NearHalfwayRadicand() : operands.Any();
        const Extended80 soft = Sqrt(x);
        const Extended80 hardware = FromHardware(HardwareSqrt(ToHardware(x)));
        tally.Check(SameBits(soft, hardware),
                    Describe(x) + " -> " + Describe(soft) + ", x87 " + Describe(hardware));
    }
}

TEST(SoftExtendedTest, SignChangesMatchTheX87BitForBit) {
    Operands operands(0x5EED0082u);
    Tally negate("Negate");
    Tally abs("Abs");
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const Extended80 x = operands.Any();
        // A true sign change and not 0 - x, which would turn +0 into +0 instead of -0.
        const Extended80 negated = FromHardware(-ToHardware(x));
        const Extended80 absolute = FromHardware(__builtin_fabsl(ToHardware(x)));
        negate.Check(SameBits(Negate(x), negated), Describe(x));
        abs.Check(SameBits(Abs(x), absolute), Describe(x));
    }
}

TEST(SoftExtendedTest, ComparisonsMatchTheX87) {
    Operands operands(0x5EED0083u);
    Tally tally("Compare");
    Tally classes("Classify");
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        auto [a, b] = Pair(operands, Pairing::Sum);
        // Independent draws would seldom be equal, so equality is forced in a quarter of the
        // rounds. The next step then overrides b in an eighth of them, which leaves 7/32 with b
        // equal to a. If a is zero, its negation must still compare equal; if a is a NaN, its copy
        // must not.
        if (operands.Below(4) == 0) {
            b = a;
        }
        if (operands.Below(8) == 0) {
            b = Negate(a);
        }
        const long double x = ToHardware(a);
        const long double y = ToHardware(b);
        // With a NaN on either side all three hardware comparisons are false, so the software ones
        // must be false as well, and LessEqual cannot be taken as the opposite of a swapped Less.
        const bool same =
            Less(a, b) == (x < y) && LessEqual(a, b) == (x <= y) && Equal(a, b) == (x == y);
        tally.Check(same, Describe(a) + " , " + Describe(b));
        // The builtins promise only a nonzero int for true, hence the comparison with 0 before
        // matching it to a bool.
        const bool classified = IsNaN(a) == (__builtin_isnan(x) != 0) &&
                                IsInf(a) == (__builtin_isinf(x) != 0) &&
                                IsFinite(a) == (__builtin_isfinite(x) != 0) &&
                                IsZero(a) == (x == 0) && SignBit(a) == (__builtin_signbit(x) != 0);
        classes.Check(classified, Describe(a));
    }
}

// Hand-picked cases, each computed by the x87 at test time.
TEST(SoftExtendedTest, NamedCasesMatchTheX87) {
    // The unary plus in the rows turns each lambda into a plain function pointer, which works only
    // while the lambdas capture nothing.
    struct Row {
        int line;
        Extended80 (*soft)();
        long double (*hardware)();
    };
    // The smallest positive value of the format: the lowest exponent, -16382, less the 63 fraction
    // bits. Half of it is a tie that rounds to the even 0, and 1.5 times it is a tie that rounds
    // to twice the value.
    constexpr long double kMinSubnormal = 0x1p-16445L;
    // DBL_MAX times 2 still fits the wider format, while LDBL_MAX times 2 overflows. At the top of
    // 64 bits neighbouring values are 1 apart, so adding 0.5 is a tie: 2^64-1 is odd and goes up
    // to 2^64, carrying out of the significand, while 2^64-2 is even and stays.
    static const Row kRows[] = {
        ROW(
            +[] { return Divide(FromInt64(1), FromInt64(3)); }, +[] { return 1.0L / 3; }),
        ROW(
            +[] { return Sqrt(FromInt64(2)); }, +[] { return HardwareSqrt(2); }),
        ROW(
            +[] { return FromDouble(0.1); }, +[] { return static_cast<long double>(0.1); }),
        ROW(
            +[] { return Multiply(FromDouble(DBL_MAX), FromInt64(2)); },
            +[] { return DBL_MAX * 2.0L; }),
        ROW(
            +[] { return Multiply(FromHardware(LDBL_MAX), FromInt64(2)); },
            +[] { return HardwareMultiply(LDBL_MAX, 2); }),
        ROW(
            +[] { return Divide(FromHardware(kMinSubnormal), FromInt64(2)); },
            +[] { return HardwareDivide(kMinSubnormal, 2); }),
        ROW(
            +[] { return Multiply(FromHardware(kMinSubnormal), FromDouble(1.5)); },
            +[] { return HardwareMultiply(kMinSubnormal, 1.5); }),
        ROW(
            +[] { return Subtract(FromInt64(1), FromInt64(1)); },
            +[] { return HardwareSubtract(1, 1); }),
        ROW(
            +[] { return Add(FromDouble(-0.0), FromDouble(-0.0)); },
            +[] { return HardwareAdd(-0.0L, -0.0L); }),
        ROW(
            +[] { return Sqrt(FromDouble(-0.0)); }, +[] { return HardwareSqrt(-0.0L); }),
        ROW(
            +[] { return Sqrt(FromInt64(-1)); }, +[] { return HardwareSqrt(-1); }),
        ROW(
            +[] { return Subtract(FromHardware(LDBL_MAX), FromHardware(LDBL_MAX)); },
            +[] { return HardwareSubtract(LDBL_MAX, LDBL_MAX); }),
        ROW(
            +[] { return Divide(FromInt64(0), FromInt64(0)); },
            +[] { return HardwareDivide(0, 0); }),
        ROW(
            +[] { return Add(FromUint64(~std::uint64_t{0}), FromDouble(0.5)); },
            +[] { return HardwareAdd(0xFFFFFFFFFFFFFFFFu, 0.5); }),
        ROW(
            +[] { return Add(FromUint64(0xFFFFFFFFFFFFFFFEu), FromDouble(0.5)); },
            +[] { return HardwareAdd(0xFFFFFFFFFFFFFFFEu, 0.5); }),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        const Extended80 soft = row.soft();
        const Extended80 hardware = FromHardware(row.hardware());
        EXPECT_TRUE(SameBits(soft, hardware)) << Describe(soft) << " x87 " << Describe(hardware);
    }
}

#else

TEST(SoftExtendedTest, MatchesTheX87BitForBit) {
    // Skipped rather than passed, so the test report shows that no comparison took place on this
    // platform.
    GTEST_SKIP() << "no long double of the x87's format and precision to compare with";
}

#endif

}  // namespace
}  // namespace evalcalc::soft
