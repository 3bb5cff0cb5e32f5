/*
 * Checks the small numeric and text helpers against tables of edge cases: signs, whole parts as
 * doubles and as 32-bit integers, rounding of number text, and the code of a first character.
 * Error paths have tests of their own, which expect a particular exception type. The sign test
 * also watches the floating-point status flags, so there a correct result is not enough.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "runtime/Faults.h"
#include "runtime/Helpers.h"
#include "runtime/NumberText.h"

namespace evalcalc {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(HelpersTest, SignOf) {
    struct Row {
        double x;
        int sign;
    };
    constexpr Row kRows[] = {
        {0, 0},
        {-0.0, 0},
        {-1e-300, -1},
        {1e-300, 1},
        {5, 1},
        {-3, -1},
        {kInfinity, 1},
        {-kInfinity, -1},
        {4.9e-324, 1},
        // Not-a-number is neither above nor equal to 0.
        {kNaN, -1},
    };
    for (const Row& row : kRows) {
        // Flags stay set until cleared, so each row starts clean. The check after the call matters
        // most for not-a-number, where an ordinary ordered comparison would raise the invalid
        // flag.
        ClearFaultFlags();
        EXPECT_EQ(SignOf(row.x), row.sign) << row.x;
        EXPECT_EQ(std::fetestexcept(kFaultFlags), 0) << row.x;
    }
}

TEST(HelpersTest, WholePartsAreExact) {
    struct Row {
        double x;
        double towardZero;
        double floor;
    };
    // 9.3e18 and -1e20 lie beyond the 64-bit integers, so a detour through an integer type could
    // not return them.
    constexpr Row kRows[] = {
        {2.7, 2, 2},
        {-2.7, -2, -3},
        {-3, -3, -3},
        {-0.5, 0, -1},
        {0.5, 0, 0},
        {3e9, 3e9, 3e9},
        {-1e20, -1e20, -1e20},
        {-4294967296.5, -4294967296, -4294967297},
        {9.3e18, 9.3e18, 9.3e18},
        {kInfinity, kInfinity, kInfinity},
        {-kInfinity, -kInfinity, -kInfinity},
    };
    for (const Row& row : kRows) {
        EXPECT_EQ(WholePartTowardZero(row.x), row.towardZero) << row.x;
        EXPECT_EQ(WholePartFloor(row.x), row.floor) << row.x;
    }
    // Equality treats -0.0 and 0 as the same, so the table cannot see the sign of a zero. A plain
    // std::trunc(-0.5) would give -0.0 and fail here.
    EXPECT_FALSE(std::signbit(WholePartTowardZero(-0.5)));
    EXPECT_FALSE(std::signbit(WholePartFloor(-0.0)));
    EXPECT_TRUE(std::isnan(WholePartTowardZero(kNaN)));
    EXPECT_TRUE(std::isnan(WholePartFloor(kNaN)));
}

TEST(HelpersTest, ThirtyTwoBitWholePartsKeepTheLowBits) {
    struct Row {
        double x;
        std::int32_t trunc;
        std::int32_t floor;
    };
    // The whole part is taken first and then cut to its low 32 bits. 4294967301.9 becomes 2^32 + 5
    // and leaves 5; the floor of -2147483648.5 is -2147483649, which wraps to 2147483647.
    constexpr Row kRows[] = {
        {-0.5, 0, -1},
        {0.5, 0, 0},
        {2.7, 2, 2},
        {-2.7, -2, -3},
        {-3, -3, -3},
        {2147483647.5, 2147483647, 2147483647},
        {-2147483648.5, -2147483648, 2147483647},
        {2147483648, -2147483648, -2147483648},
        {4294967301.9, 5, 5},
        {-4294967296.5, 0, -1},
        {9.2e18, -1650982912, -1650982912},
    };
    for (const Row& row : kRows) {
        EXPECT_EQ(TruncToInt(row.x), row.trunc) << row.x;
        EXPECT_EQ(FloorToInt(row.x), row.floor) << row.x;
    }
}

TEST(HelpersTest, ThirtyTwoBitWholePartsRefuseWhatNoSixtyFourBitIntegerHolds) {
    // The limit is 2^63, about 9.22e18: 9.2e18 still converts in the table above, 9.3e18 must
    // throw.
    for (const double x : {9.3e18, -9.3e18, kInfinity, kNaN}) {
        EXPECT_THROW(TruncToInt(x), FloatInvalidOperationError) << x;
        EXPECT_THROW(FloorToInt(x), FloatInvalidOperationError) << x;
    }
}

TEST(HelpersTest, RoundTextToIntRoundsHalvesAwayFromZero) {
    struct Row {
        std::string_view text;
        std::string_view separator;
        std::int32_t value;
    };
    // 2.5 gives 3, where rounding to even would give 2. For 0.49999999999999994, adding 0.5 and
    // taking the floor would give 1, because the sum itself rounds to 1.0.
    constexpr Row kRows[] = {
        {"0.5", ".", 1},
        {"-0.5", ".", -1},
        {"2.5", ".", 3},
        {"-2.5", ".", -3},
        {"2.4", ".", 2},
        {"-2.4", ".", -2},
        {"0", ".", 0},
        {"7", ".", 7},
        {"0,5", ",", 1},
        {"1E1", ".", 10},
        {"0.49999999999999994", ".", 0},
    };
    for (const Row& row : kRows) {
        EXPECT_EQ(RoundTextToInt(row.text, row.separator), row.value) << row.text;
    }
    for (char digit = '0'; digit <= '9'; ++digit) {
        // The view covers a single char with no terminator after it, so the conversion must
        // respect the length.
        EXPECT_EQ(RoundTextToInt(std::string_view(&digit, 1), "."), digit - '0') << digit;
    }
}

TEST(HelpersTest, RoundTextToIntLetsTheConversionErrorThrough) {
    for (const std::string_view text : {"", "Error", "1.5"}) {
        EXPECT_THROW(RoundTextToInt(text, ","), ConversionError) << text;
    }
}

TEST(HelpersTest, FirstCharCode) {
    struct Row {
        std::string_view text;
        int code;
    };
    // Codes above 127 must come from an unsigned byte: where char is signed, \xE9 would otherwise
    // read as -23 instead of 233.
    constexpr Row kRows[] = {{"A", 65}, {"ab", 97}, {"0", 48}, {"\xE9", 233}, {"\xFF", 255}};
    for (const Row& row : kRows) {
        for (const Build build : {Build::First, Build::Second}) {
            EXPECT_EQ(FirstCharCode(row.text, build), row.code) << row.text;
        }
    }
    // With no first character the two builds differ: First throws, Second answers 0.
    EXPECT_THROW(FirstCharCode("", Build::First), RangeError);
    EXPECT_EQ(FirstCharCode("", Build::Second), 0);
}

}  // namespace
}  // namespace evalcalc
