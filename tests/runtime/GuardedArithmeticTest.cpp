// The guarded arithmetic decides its faults from operands and results; the
// floating-point unit's status flags are the second model it must agree with,
// on every pair of notable operands and on many random ones.

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

// The second model needs the unit's status flags, which WebAssembly has not.
#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW)
#define EVALCALC_HAS_FAULT_FLAGS 1
#include "extended/Bits.h"
#include "tests/support/FlaggedArithmetic.h"
#endif

namespace evalcalc {
namespace {

#if EVALCALC_HAS_FAULT_FLAGS

using model::Operation;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
const double kNotANumber = bits::QuietNaN();

// Both tables of operands are crossed with themselves, so signed zeros, denormals, infinities and
// not-a-numbers meet each other in either order. 1e154 and 1e155 lie on either side of the square
// root of DBL_MAX: the square of the first is finite, that of the second overflows.
const std::vector<double> kNotableOperands = {
    0.0,          -0.0,     1.0,    -1.0,    2.0,    -2.0,   0.5,       3.0,        -3.5,
    10.0,         1e154,    -1e154, 1e155,   1e300,  1e308,  -1e308,    DBL_MAX,    -DBL_MAX,
    DBL_MIN,      -DBL_MIN, 5e-324, -5e-324, 1e-300, 1e-310, kInfinity, -kInfinity, kNotANumber,
    -kNotANumber, 1023.0,   1024.0, -1075.0, 0.1,    1e-5,
};

// Seventeen significant digits identify a double, so a reported pair of finite operands can be
// typed back in to repeat the failure.
std::string Describe(Operation operation, double a, double b) {
    std::ostringstream text;
    text.precision(17);
    text << a << ' ' << model::Describe(operation) << ' ' << b;
    return text.str();
}

// Runs one operation through both models and compares fault, value and report as SameOutcome
// defines it. Pairs that Compared turns down pass silently. A mismatch is a non-fatal failure, so
// the caller goes on unless it checks for one itself.
void ExpectSame(Operation operation, double a, double b) {
    if (!model::Compared(operation, a, b)) {
        return;
    }
    const model::Outcome expected = model::Flagged(operation, a, b);
    const model::Outcome actual = model::Guarded(operation, a, b);
    EXPECT_TRUE(model::SameOutcome(expected, actual))
        << Describe(operation, a, b) << ": flags say " << model::Describe(expected.fault) << " "
        << expected.value << " [" << expected.report << "], guarded gives "
        << model::Describe(actual.fault) << " " << actual.value << " [" << actual.report << "]";
}

TEST(GuardedArithmeticTest, AgreesWithTheFlagsOnNotableOperands) {
    if (!model::StatusFlagsClear()) {
        GTEST_SKIP() << "the status flags cannot be cleared here, so they model nothing";
    }
    for (const Operation operation : model::kOperations) {
        for (const double a : kNotableOperands) {
            for (const double b : kNotableOperands) {
                ExpectSame(operation, a, b);
            }
        }
    }
}

// Copying the bytes reinterprets the pattern without converting the number, which a cast from the
// integer would do.
double FromBits(std::uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Random bit patterns (every exponent alike, so infinities and
// not-a-numbers now and then) and random values near the ends of the range.
TEST(GuardedArithmeticTest, AgreesWithTheFlagsOnRandomOperands) {
    if (!model::StatusFlagsClear()) {
        GTEST_SKIP() << "the status flags cannot be cleared here, so they model nothing";
    }
    // The fixed seed makes the generator deliver the same sequence on each run, so a failure can
    // be repeated.
    std::mt19937_64 random(20240615);
    std::uniform_int_distribution<int> decimalExponent(-320, 308);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    const auto randomValue = [&]() {
        switch (random() % 3) {
            case 0:
                return FromBits(random());
            case 1:
                // The product can leave the normal range at both ends: 5 times 10^308 becomes
                // infinity, and 5 times 10^-320 is a denormal.
                return mantissa(random) * std::pow(10.0, decimalExponent(random));
            default:
                // Gives multiples of 1/8 from -125 to 125, where zeros, whole numbers and equal
                // operands are likely; a remainder of 1004 gives 0.5. The cast to int comes before
                // the subtraction, which would wrap around in unsigned arithmetic.
                return static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 8;
        }
    };
    for (int i = 0; i < 20'000; ++i) {
        const double a = randomValue();
        const double b = randomValue();
        for (const Operation operation : model::kOperations) {
            ExpectSame(operation, a, b);
        }
        // Checked after all operations have run on the pair, so the first bad pair is reported in
        // full and the remaining thousands do not flood the output.
        if (HasFailure()) {
            return;
        }
    }
}

// The rounding of an x87 value: only where long double is that format.
#if LDBL_MANT_DIG == 64
TEST(GuardedArithmeticTest, RoundingAgreesWithTheFlags) {
    if (!model::StatusFlagsClear()) {
        GTEST_SKIP() << "the status flags cannot be cleared here, so they model nothing";
    }
    const long double max = DBL_MAX;
    // This is 2^970, half the gap between DBL_MAX and 2^1024. Under rounding to nearest even,
    // DBL_MAX plus this amount is a tie that overflows, whereas the next long double below it
    // still rounds to DBL_MAX.
    const long double halfStep = std::ldexp(1.0L, 1023 - 53);
    std::vector<long double> values = {
        0.0L,
        -0.0L,
        1.0L,
        max,
        -max,
        max + halfStep / 2,
        max + halfStep,
        -(max + halfStep),
        max + halfStep - std::ldexp(1.0L, 1023 - 64),
        std::nextafter(max + halfStep, 0.0L),
        LDBL_MAX,
        -LDBL_MAX,
        LDBL_MIN,
        1e-4000L,
        std::numeric_limits<long double>::infinity(),
        -std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN(),
        1e308L,
        1e309L,
        -1e309L,
        1e4000L,
    };
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> fraction(0.5, 1);
    for (int i = 0; i < 20'000; ++i) {
        // Exponents 1000 to 1059 spread the values over both sides of the double range, which ends
        // at 2^1024.
        const int exponent = 1000 + static_cast<int>(random() % 60);
        // The small term fills the bits that a long double has below a double's last place;
        // without it there would be nothing to round for values in range. A remainder of 1024 adds
        // 2^-54, exactly half a double's step here, and so makes a tie.
        const long double value =
            std::ldexp(static_cast<long double>(fraction(random)) +
                           static_cast<long double>(random() % 4096) * std::ldexp(1.0L, -64),
                       exponent);
        values.push_back(random() % 2 == 0 ? value : -value);
    }
    for (const long double value : values) {
        const model::Outcome expected = model::FlaggedRounding(value);
        const model::Outcome actual = model::GuardedRounding(value);
        EXPECT_TRUE(model::SameOutcome(expected, actual))
            << static_cast<double>(value) << " (80-bit " << value << "): flags say "
            << model::Describe(expected.fault) << ", guarded gives "
            << model::Describe(actual.fault);
    }
}

#endif  // x87
#else
// Keeps the suite visible as skipped on such a platform, instead of leaving it without a test.
TEST(GuardedArithmeticTest, NeedsTheStatusFlagsAsItsSecondModel) {
    GTEST_SKIP() << "this platform has no floating-point status flags";
}
#endif  // EVALCALC_HAS_FAULT_FLAGS

}  // namespace
}  // namespace evalcalc
