#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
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
// Where long double has a wider range than double (not on 32-bit arm).
#if LDBL_MAX_EXP > DBL_MAX_EXP
        ROW(1.0L / static_cast<long double>(denormal), ".", "1.00001113294126E320",
            "1/X of 1E-320 in 80 bits: beyond the double range"),
#endif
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
        // A double is written the same without the 80-bit value.
        if (const auto asDouble = static_cast<double>(row.value);
            static_cast<long double>(asDouble) == row.value || std::isnan(row.value)) {
            EXPECT_EQ(FormatDouble(asDouble, row.separator), row.expected);
        }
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
    if (std::numeric_limits<long double>::digits < 64) {
        GTEST_SKIP() << "long double holds fewer bits than the 80-bit value this needs";
    }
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
    // The same digits a power of ten lower, as a literal: a product computed
    // by the program would be rounded to 53 bits where the x87 runs at
    // doubles' precision (i386).
    EXPECT_EQ(FormatNumber(testing::AsExtended(-1.2345678901234549975e-10L), "."),
              "-1.23456789012346E-10");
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

// The digits a text shows and the exponent E of 0.d1…dn × 10^E: "-1.5E-7"
// gives "15" and -6, "0.05" gives "5" and -1.
struct ShownForm {
    std::string digits;
    int exponent = 0;
    bool operator==(const ShownForm&) const = default;
};

ShownForm FormOfText(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    int power = 0;
    if (const std::size_t e = text.find('E'); e != std::string_view::npos) {
        const std::string_view powerText = text.substr(e + 1);
        std::from_chars(powerText.data(), powerText.data() + powerText.size(), power);
        text = text.substr(0, e);
    }
    const std::size_t point = std::min(text.find('.'), text.size());
    std::string digits = std::string(text.substr(0, point));
    if (point < text.size()) {
        digits += text.substr(point + 1);
    }
    int exponent = static_cast<int>(point) + power;
    const std::size_t first = digits.find_first_not_of('0');
    exponent -= static_cast<int>(first);
    digits = digits.substr(first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, exponent};
}

// The rule from the library's own correctly rounded 18 digits: the first
// 15, one unit more when the 16th is 5 or more, trailing zeros dropped.
ShownForm FormByTheRule(double value) {
    char text[40];
    const char* end =
        std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 17)
            .ptr;
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    const std::string eighteen = std::string(1, written[0]) + std::string(written.substr(2, 17));
    int exponent = 0;
    std::string_view exponentText = written.substr(written.find('e') + 1);
    if (exponentText[0] == '+') {
        exponentText.remove_prefix(1);
    }
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    ++exponent;
    std::uint64_t leading = std::stoull(eighteen.substr(0, 15));
    if (eighteen[15] >= '5') {
        ++leading;
    }
    if (leading == 1000000000000000u) {
        leading /= 10;
        ++exponent;
    }
    std::string digits = std::to_string(leading);
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, exponent};
}

// Every double answer is written from its exact value: held against the
// library's writer over the range that answers mostly take (and past its
// ends on both sides), around every power of ten, at the 16th-digit
// midpoints where the 18-digit rounding decides, and at exact ties of the
// 19th digit.
TEST(FormatNumberTest, DoublesAgreeWithTheLibrarysDigits) {
    std::vector<double> values;
    std::mt19937_64 generator(20261217);
    // Uniform in the bits between 1E-17 and 1E40.
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    const double lowest = 1e-17;
    const double highest = 1e40;
    std::memcpy(&low, &lowest, sizeof low);
    std::memcpy(&high, &highest, sizeof high);
    std::uniform_int_distribution<std::uint64_t> bitsBetween(low, high);
    for (int i = 0; i < 400000; ++i) {
        const std::uint64_t bits = bitsBetween(generator);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    // A few units of the last place either side of each power of ten.
    for (int power = -18; power <= 41; ++power) {
        const double ten = std::pow(10.0, power);
        double below = ten;
        double above = ten;
        values.push_back(ten);
        for (int step = 0; step < 4; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, highest * 10);
            values.push_back(below);
            values.push_back(above);
        }
    }
    // 15 random digits and then "4995", "4994" or "5000" and more digits:
    // the nearest double and its neighbours lie on both sides of where the
    // 18-digit rounding turns the 16th digit to 5.
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> power(-18, 40);
    const std::array<std::string_view, 3> midpoints = {"4995", "4994", "5000"};
    for (int i = 0; i < 100000; ++i) {
        std::string text(1, static_cast<char>('1' + digit(generator) % 9));
        for (int d = 1; d < 15; ++d) {
            text += static_cast<char>('0' + digit(generator));
        }
        text += midpoints[static_cast<std::size_t>(i) % midpoints.size()];
        for (int d = 0; d < 3; ++d) {
            text += static_cast<char>('0' + digit(generator));
        }
        text += "e" + std::to_string(power(generator) - 18);
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        values.push_back(value);
        values.push_back(std::nextafter(value, 0.0));
        values.push_back(std::nextafter(value, highest * 10));
    }
    // n / 2^k with n odd and 19 - k digits before the point: exactly 19
    // significant digits, the last a 5, so the 18-digit rounding is a tie.
    for (int k = 3; k <= 18; ++k) {
        const auto halfOf = [k](int digits) {
            return static_cast<std::uint64_t>(std::ldexp(std::pow(10.0, digits), k - 1));
        };
        std::uniform_int_distribution<std::uint64_t> odd(
            halfOf(18 - k), std::min(halfOf(19 - k), (std::uint64_t{1} << 52) - 1) - 1);
        for (int i = 0; i < 1000; ++i) {
            values.push_back(std::ldexp(static_cast<double>(2 * odd(generator) + 1), -k));
        }
    }
    int failures = 0;
    for (const double magnitude : values) {
        for (const double value : {magnitude, -magnitude}) {
            const std::string text = FormatNumber(value, ".");
            const ShownForm expected = FormByTheRule(value);
            if (FormOfText(text) != expected || FormatDouble(value, ".") != text) {
                char exact[40];
                const char* end = std::to_chars(exact, exact + sizeof exact, value,
                                                std::chars_format::scientific, 20)
                                      .ptr;
                ADD_FAILURE() << "value " << std::string_view(exact, end) << " shown as " << text
                              << " (from the double: " << FormatDouble(value, ".")
                              << "), the rule gives the digits " << expected.digits
                              << " and exponent " << expected.exponent;
                if (++failures == 20) {
                    return;
                }
            }
        }
    }
}

}  // namespace
}  // namespace evalcalc
