/*
 * Checks signs, whole parts and powers of ten for exact results. The first two go through tables
 * of edge cases. The powers are checked in two stages: both pow implementations against products
 * built up by multiplication, then Power against the double one, so the second stage leans on the
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "extended/SoftMaths.h"
#include "runtime/Maths.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(MathsTest, SignOf) {
    struct Row {
        int line;
        double x;
        int sign;
    };
    constexpr Row kRows[] = {
        ROW(0, 0),
        ROW(-0.0, 0),
        ROW(-1e-300, -1),
        ROW(1e-300, 1),
        ROW(5, 1),
        ROW(-3, -1),
        ROW(kInfinity, 1),
        ROW(-kInfinity, -1),
        ROW(4.9e-324, 1),
        // Not-a-number is neither above nor equal to 0.
        ROW(kNaN, -1),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        EXPECT_EQ(SignOf(row.x), row.sign) << row.x;
    }
}

TEST(MathsTest, WholePartsAreExact) {
    struct Row {
        int line;
        double x;
        double towardZero;
        double floor;
    };
    constexpr Row kRows[] = {
        ROW(2.7, 2, 2),
        ROW(-2.7, -2, -3),
        ROW(-3, -3, -3),
        ROW(-0.5, 0, -1),
        ROW(0.5, 0, 0),
        ROW(3e9, 3e9, 3e9),
        ROW(-1e20, -1e20, -1e20),
        ROW(-4294967296.5, -4294967296, -4294967297),
        ROW(9.3e18, 9.3e18, 9.3e18),
        ROW(kInfinity, kInfinity, kInfinity),
        ROW(-kInfinity, -kInfinity, -kInfinity),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        EXPECT_EQ(WholePartTowardZero(row.x), row.towardZero) << row.x;
        EXPECT_EQ(WholePartFloor(row.x), row.floor) << row.x;
    }
    // The sign of a zero needs its own check, since the equality above accepts -0.0 for 0.
    EXPECT_FALSE(std::signbit(WholePartTowardZero(-0.5)));
    EXPECT_FALSE(std::signbit(WholePartFloor(-0.0)));
    EXPECT_TRUE(std::isnan(WholePartTowardZero(kNaN)));
    EXPECT_TRUE(std::isnan(WholePartFloor(kNaN)));
}

// Power looks up 10^0 to 10^22 instead of calling pow: the maths library
// of each build must give exactly those doubles, as the table does, and
// Power must agree with it for every whole exponent around the table's ends.
TEST(MathsTest, PowersOfTenAreExact) {
    double exact = 1;
    // 10^22 is the last power of ten that a double holds exactly, as 5^22 is below 2^53 and 5^23
    // is not. Up to there the repeated multiplication does not round either.
    for (int k = 0; k <= 22; ++k) {
        EXPECT_EQ(double_maths::Pow(10, k), exact) << "10^" << k;
        EXPECT_EQ(soft::PowDouble(10, k), exact) << "10^" << k;
        exact *= 10;
    }
    // Runs three steps past either end of the table. The reference is Pow and not a running
    // product, because 10^-1 and 10^23 have no exact double.
    for (int k = -3; k <= 25; ++k) {
        for (const Build build : {Build::First, Build::Second}) {
            EXPECT_EQ(Power(10, k, build, {}), double_maths::Pow(10, k)) << "10^" << k;
        }
    }
    // A fractional exponent must not be cut to a table index: 10^2.5 is about 316.23, not 100.
    EXPECT_EQ(Power(10, 2.5, Build::Second, {}), double_maths::Pow(10, 2.5));
}

}  // namespace
}  // namespace evalcalc
