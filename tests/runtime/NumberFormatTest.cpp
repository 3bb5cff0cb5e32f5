#include <gtest/gtest.h>

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Faults.h"
#include "runtime/NumberFormat.h"
#include "runtime/NumberText.h"
#include "tests/support/ExtendedValues.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

struct FormatRow {
    int line;
    long double value;
    std::string separator;
    std::string expected;
    std::string note = "";
};

constexpr long double kOneThird = 1.0 / 3.0;
constexpr long double kTwoThirds = 2.0 / 3.0;

TEST(FormatNumberTest, Table) {
    const double denormal = 1e-320;
    const std::vector<FormatRow> rows = {
        ROW(1e15L, ".", "1E15"),
        ROW(999999999999999.0L, ".", "999999999999999"),
        ROW(1e16L, ".", "1E16"),
        ROW(100.0L, ".", "100"),
        ROW(10.0L, ".", "10"),
        ROW(10.5L, ".", "10.5"),
        ROW(10.5L, ",", "10,5"),
        ROW(-2.5L, ",", "-2,5"),
        ROW(10.5L, "\xD9\xAB",
            "10\xD9\xAB"
            "5",
            "a separator of more than one byte"),
        ROW(0.05L, ".", "0.05"),
        ROW(0.001L, ".", "0.001"),
        ROW(0.0001L, ".", "0.0001"),
        ROW(0.00012345L, ".", "0.00012345"),
        ROW(0.00001L, ".", "1E-5"),
        ROW(-0.00001L, ".", "-1E-5"),
        ROW(1.5e-7L, ".", "1.5E-7"),
        ROW(1.5e-7L, ",", "1,5E-7"),
        ROW(1e100L, ".", "1E100"),
        ROW(static_cast<double>(0.1), ".", "0.1", "the double nearest 0.1"),
        ROW(kOneThird, ".", "0.333333333333333"),
        ROW(kTwoThirds, ".", "0.666666666666667"),
        ROW(kTwoThirds, ",", "0,666666666666667"),
        ROW(0.0L, ".", "0"),
        ROW(-0.0L, ".", "0"),
        ROW(std::numeric_limits<long double>::quiet_NaN(), ".", "NAN"),
        ROW(-std::numeric_limits<long double>::quiet_NaN(), ".", "NAN", "never signed"),
        ROW(std::numeric_limits<long double>::infinity(), ".", "INF"),
        ROW(-std::numeric_limits<long double>::infinity(), ".", "-INF"),
        ROW(9999999999999995.0L, ".", "1E16", "fifteen nines and a 5 carry"),
        ROW(999999999999999.5L, ".", "1E15", "the carry moves into the exponent form"),
        ROW(99999.99999999995L, ".", "100000", "the carry stays in the plain form"),
        ROW(1234567890123456.0L, ".", "1.23456789012346E15"),
        ROW(123456789012345678.0L, ".", "1.23456789012346E17"),
        ROW(denormal, ".", "9.99988867182683E-321", "the double nearest 1E-320, a denormal"),
        ROW(std::numeric_limits<double>::max(), ".", "1.79769313486232E308"),
        ROW(-std::numeric_limits<double>::max(), ".", "-1.79769313486232E308"),
        ROW(1.0L / static_cast<long double>(denormal), ".", "1.00001113294126E320",
            "1/X of 1E-320 in 80 bits: beyond the double range"),
    };
    for (const FormatRow& row : rows) {
        TRACE_ROW(row);
        char exact[64];
        const auto end =
            std::to_chars(exact, exact + sizeof exact, row.value, std::chars_format::scientific, 20)
                .ptr;
        SCOPED_TRACE("value " + std::string(exact, end) + ", separator \"" + row.separator + "\" " +
                     row.note);
        EXPECT_EQ(FormatNumber(testing::AsExtended(row.value), row.separator), row.expected);
    }
}

// The ends of the 80-bit range, which no double reaches.
TEST(FormatNumberTest, TheEndsOfTheExtendedRange) {
    EXPECT_EQ(FormatNumber(testing::X87Bits(0x7FFE, 0xFFFFFFFFFFFFFFFFu), "."),
              "1.18973149535723E4932");
    EXPECT_EQ(FormatNumber(testing::X87Bits(0x0000, 1), "."), "3.64519953188247E-4951");
}

// Rounding to 18 digits first can carry into the 15th digit when direct
// rounding would not: 1.2345678901234549975 has the digits 16 to 19 "4997";
// rounded directly to 15 digits it is 1.23456789012345, but at 18 digits it
// is 1.23456789012345500, whose 16th digit 5 then rounds up.
TEST(FormatNumberTest, RoundsThroughEighteenDigits) {
    const long double value = 1.2345678901234549975L;
    char digits[64];
    auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 18).ptr;
    ASSERT_EQ(std::string_view(digits, end).substr(0, 19), "1.23456789012345499")
        << "the 80-bit value must lie just below the 16-digit midpoint";
    ASSERT_GE(digits[19], '5');
    end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14).ptr;
    ASSERT_EQ(std::string_view(digits, end), "1.23456789012345e+00");

    EXPECT_EQ(FormatNumber(testing::AsExtended(value), "."), "1.23456789012346");
    EXPECT_EQ(FormatNumber(testing::AsExtended(-value * 1e-10L), "."), "-1.23456789012346E-10");
}

// A second model of the rule for doubles, from the exact decimal expansion:
// the first 15 digits, raised by one unit when the digits after them are
// "4995" or more (the 18-digit rounding turns 0.4995… of a unit into 0.500).
double ExpectedReading(double value, bool& roundedThroughEighteen) {
    // 767 significant digits are enough for every double's exact expansion.
    std::vector<char> buffer(900);
    const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                    std::chars_format::scientific, 800)
                          .ptr;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t exponentAt = text.find('e');
    std::string digits = std::string(1, text[0]) + std::string(text.substr(2, exponentAt - 2));
    int exponent = 0;
    std::string_view exponentText = text.substr(exponentAt + 1);
    if (exponentText[0] == '+') {
        exponentText.remove_prefix(1);
    }
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    uint64_t leading = std::stoull(digits.substr(0, 15));
    const std::string rest = digits.substr(15, 4);
    roundedThroughEighteen = rest >= "4995" && rest < "5000";
    if (rest >= "4995") {
        ++leading;
    }
    const std::string reading =
        (value < 0 ? "-" : "") + std::to_string(leading) + "e" + std::to_string(exponent - 14);
    double expected = 0;
    std::from_chars(reading.data(), reading.data() + reading.size(), expected);
    return expected;
}

TEST(FormatNumberTest, ReadingBackGivesTheValueAtFifteenDigits) {
    std::mt19937_64 generator(20240611);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> decimalExponent(-6, 18);
    int throughEighteen = 0;
    for (int i = 0; i < 40000; ++i) {
        double value = 0;
        if (i % 2 == 0) {
            const std::uint64_t bits = generator();
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value) || value == 0) {
                continue;
            }
        } else {
            value = mantissa(generator) * std::pow(10.0, decimalExponent(generator));
        }
        bool rounded = false;
        const double expected = ExpectedReading(value, rounded);
        throughEighteen += rounded ? 1 : 0;

        const std::string text = FormatNumber(value, ".");
        char exact[40];
        const auto end =
            std::to_chars(exact, exact + sizeof exact, value, std::chars_format::scientific, 17)
                .ptr;
        SCOPED_TRACE("value " + std::string(exact, end) + " shown as " + text);
        const std::optional<double> readBack = StrictTextToNumber(text, ".");
        ASSERT_TRUE(readBack.has_value());
        EXPECT_EQ(*readBack, expected);

        std::string withComma = text;
        if (const std::size_t point = withComma.find('.'); point != std::string::npos) {
            withComma[point] = ',';
        }
        EXPECT_EQ(FormatNumber(value, ","), withComma);
    }
    // The sample must include values where the two roundings differ.
    EXPECT_GT(throughEighteen, 0);
}

}  // namespace
}  // namespace evalcalc
