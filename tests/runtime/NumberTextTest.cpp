#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "extended/Bits.h"
#include "runtime/Faults.h"
#include "runtime/NumberText.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
const std::vector<std::string> kLocaleSeparators = {".", ","};

struct TextValueRow {
    int line;
    std::string text;
    double first;
    double second;
    std::string note = "";
};

// The second builds' result is the same with either locale separator for
// every row here.
const std::vector<TextValueRow> kTextValueRows = {
    ROW("12.5", 12.5, 12.5),
    ROW("5.", 5, 5),
    ROW(".5", 0.5, 0.5),
    ROW("1,5", 1, 1.5),
    ROW("  7", 7, 7),
    ROW("\t 7", 7, 7),
    ROW("1.5x", 1.5, 1.5),
    ROW("1e3", 1000, 1000),
    ROW("2.5E-2", 0.025, 0.025),
    ROW("1-2", 1, 0),
    ROW("+-2", 0, 0),
    ROW("1,234.5", 1, 0),
    ROW("Error", 0, 0),
    ROW("abc", 0, 0),
    ROW("", 0, 0),
    ROW(".", 0, 0),
    ROW("-3.25", -3.25, -3.25),
    ROW("0,5", 0, 0.5, "a result shown with a comma locale separator"),
    ROW("1e", 1, 0),
    ROW("1e+x", 1, 0),
    ROW("&HFF", 255, 255),
    ROW("&hff", 255, 255),
    ROW("&HFFFFFFFF", -1, -1),
    ROW("&O17", 15, 15),
    ROW("&o17", 15, 15),
    ROW("&17", 15, 15),
    ROW("&O9", 0, 0),
    ROW("&H1G", 1, 1),
    ROW("&H", 0, 0),
    ROW("&", 0, 0),
    ROW("  &H10", 16, 16),
    // Texts where the two builds read differently, each as its own scan does.
    ROW("&H-1", -1, 0, "sign after &H: scanned by the first build"),
    ROW("&H 1F", 31, 0, "space after &H: skipped by the first build's scan"),
    ROW("&H123456789", static_cast<double>(0x23456789), static_cast<double>(0x12345678),
        "the first build keeps the low 32 bits, the second stops before the carry"),
    ROW("&O40000000001", 1, 1, "octal wraps in 32 bits"),
    ROW("1e400", kInfinity, kInfinity, "overflow"),
    ROW("-1e400", -kInfinity, -kInfinity, "overflow"),
    ROW("1e-400", 0, 0, "underflow"),
    ROW("1.7976931348623158e308", std::numeric_limits<double>::max(),
        std::numeric_limits<double>::max(), "rounds down to the largest double"),
    ROW("1.7976931348623159e308", kInfinity, kInfinity, "rounds up beyond the range"),
    ROW("3e-324", std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::denorm_min(), "rounds to the smallest denormal"),
    ROW("2e-324", 0, 0, "rounds to zero"),
    ROW("1e-310", 1e-310, 1e-310, "denormal"),
    ROW("123E99999999999999999999", kInfinity, kInfinity, "huge exponent"),
    ROW("0.0001e-99999999999999999999", 0, 0, "huge negative exponent"),
};

TEST(TextValueTest, TableInBothBuildsAndLocales) {
    for (const TextValueRow& row : kTextValueRows) {
        TRACE_ROW(row);
        for (const std::string& separator : kLocaleSeparators) {
            SCOPED_TRACE("text \"" + row.text + "\", locale separator \"" + separator + "\" " +
                         row.note);
            EXPECT_EQ(TextValue(row.text, Build::First, separator), row.first);
            EXPECT_EQ(TextValue(row.text, Build::Second, separator), row.second);
            // An overflowing text reads as an infinity without tripping the
            // guards of the arithmetic that follows.
        }
    }
}

TEST(TextValueTest, OnlyTheFirstOtherSeparatorIsReplaced) {
    struct Row {
        int line;
        std::string text;
        std::string separator;
        double second;
    };
    const std::vector<Row> rows = {
        ROW("0.5", ",", 0.5),     ROW("0,5", ".", 0.5),   ROW("1.5,", ",", 0), ROW("1,5.", ".", 0),
        ROW("1.5e-1", ",", 0.15), ROW("2,5E+1", ".", 25), ROW("1.5", ";", 0),  ROW("1;5", ";", 1),
    };
    for (const Row& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE("text \"" + row.text + "\", locale separator \"" + row.separator + "\"");
        EXPECT_EQ(TextValue(row.text, Build::Second, row.separator), row.second);
    }
}

// A caller may hand over megabytes of digits; these rows also prove that the
// reading is correctly rounded however far the deciding digit lies. Their
// routes: TruncatedValue and ScientificLibraryValue.
TEST(TextValueTest, VeryLongDigitStrings) {
    constexpr std::size_t kLength = 16u << 20;
    const std::string zeros(kLength, '0');
    struct Row {
        int line;
        std::string label;
        std::string text;
        double expected;
    };
    const std::vector<Row> rows = {
        ROW("0.333…", "0." + std::string(kLength, '3'), 1.0 / 3),
        ROW("1 and 16M zeros", "1" + zeros, kInfinity),
        ROW("-1 and 16M zeros", "-1" + zeros, -kInfinity),
        ROW("0.000…1", "0." + zeros + "1", 0),
        ROW("0.000…1E16777217", "0." + zeros + "1E16777217", 1),
        ROW("1 and 16M zeros E-16777216", "1" + zeros + "E-16777216", 1),
        // 2^53 + 1 lies halfway between two doubles: ties go to the even one,
        // and a far 1 tips the balance upward.
        ROW("2^53+1 exactly", "9007199254740993." + zeros, 9007199254740992.0),
        ROW("2^53+1 and a far 1", "9007199254740993." + zeros + "1", 9007199254740994.0),
    };
    for (const Row& row : rows) {
        TRACE_ROW(row);
        for (const std::string& separator : kLocaleSeparators) {
            SCOPED_TRACE(row.label + ", locale separator \"" + separator + "\"");
            EXPECT_EQ(TextValue(row.text, Build::First, separator), row.expected);
            EXPECT_EQ(TextValue(row.text, Build::Second, separator), row.expected);
        }
    }
}

TEST(OctalDigitsValueTest, Table) {
    struct Row {
        int line;
        std::string text;
        int32_t expected;
    };
    const std::vector<Row> rows = {
        ROW("", 0),
        ROW("17", 15),
        ROW("9", 0),
        ROW("0777", 511),
        ROW("123x7", 83),
        ROW("37777777777", -1),
        ROW("40000000000", 0),
        ROW("20000000000", -2147483647 - 1),
        ROW(" 7", 0),
        ROW("-7", 0),
    };
    for (const Row& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE("text \"" + row.text + "\"");
        EXPECT_EQ(OctalDigitsValue(row.text), row.expected);
    }
}

TEST(StrictTextToNumberTest, Table) {
    struct Row {
        int line;
        std::string text;
        std::string separator;
        std::optional<long double> expected;
    };
    const std::optional<long double> refused;
    const std::vector<Row> rows = {
        ROW("12.5", ".", 12.5L),
        ROW("12,5", ",", 12.5L),
        ROW("12,5", ".", refused),
        ROW("12.5", ",", refused),
        ROW("-1.5e3", ".", -1500.0L),
        ROW("+.5", ".", 0.5L),
        ROW("5.", ".", 5.0L),
        ROW("1E+2", ".", 100.0L),
        ROW("1e-2", ".", static_cast<long double>(0.01)),
        ROW("007", ".", 7.0L),
        ROW("1\xD9\xAB"
            "5",
            "\xD9\xAB", 1.5L),
        ROW("", ".", refused),
        ROW(".", ".", refused),
        ROW("+", ".", refused),
        ROW("E", ".", refused),
        ROW("E5", ".", refused),
        ROW("1E", ".", refused),
        ROW("1e+", ".", refused),
        ROW("1.2.3", ".", refused),
        ROW("+-2", ".", refused),
        ROW("1-2", ".", refused),
        ROW("1,234.5", ".", refused),
        ROW(" 1", ".", refused),
        ROW("1 ", ".", refused),
        ROW("0x10", ".", refused),
        ROW("inf", ".", refused),
        ROW("1e400", ".", refused),
        ROW("-1e400", ".", refused),
        ROW("1e-400", ".", 0.0L),
        ROW("1e-310", ".", static_cast<long double>(1e-310)),
        ROW("0.1", ".", static_cast<long double>(0.1)),
    };
    for (const Row& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE("text \"" + row.text + "\", separator \"" + row.separator + "\"");
        EXPECT_EQ(StrictTextToNumber(row.text, row.separator), row.expected);
    }
}

// The texts the engine hands over (digits with at most one "."), short and
// long, with zeros at both ends, against the C library's correctly rounded
// reading: the short path for up to 15 digits must round exactly alike.
// Its routes: ExactQuotientValue for the short texts, the others for the
// long ones (PlainLibraryValue for those of many zeros after the point).
TEST(TextValueTest, AgreesWithStrtodOnRandomDigits) {
    std::mt19937 random(15);
    for (int i = 0; i < 20'000; ++i) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k) {
            text.push_back(random() % 4 == 0 ? '0' : static_cast<char>('0' + random() % 10));
        }
        if (random() % 3 != 0) {
            text.insert(random() % (text.size() + 1), 1, '.');
        }
        const double expected = std::strtod(text.c_str(), nullptr);
        for (const Build build : {Build::First, Build::Second}) {
            EXPECT_EQ(TextValue(text, build, "."), expected) << text;
        }
        const std::size_t point = std::min(text.find('.'), text.size());
        EXPECT_EQ(DigitsValue(std::string_view(text).substr(0, point),
                              std::string_view(text).substr(std::min(point + 1, text.size()))),
                  expected)
            << text;
        if (HasFailure()) {
            return;
        }
    }
}

// The short path takes up to 19 digits when their integer is at most 2^53:
// integers on both sides of 2^53, and 16 to 19 digits anywhere, with the
// point anywhere, must still round as the C library's reading does.
// Its routes: ExactQuotientValue and WideQuotientValue.
TEST(TextValueTest, AgreesWithStrtodAroundTheLargestExactInteger) {
    std::mt19937_64 random(53);
    constexpr std::uint64_t kLargestExact = std::uint64_t{1} << 53;
    for (int i = 0; i < 20'000; ++i) {
        std::string digits = i % 2 == 0 ? std::to_string(kLargestExact - 2000 + random() % 4000)
                                        : std::to_string(random() % 10'000'000'000'000'000'000u);
        digits.resize(std::max<std::size_t>(digits.size(), 16), '7');
        const std::size_t point = random() % (digits.size() + 1);
        const std::string text = digits.substr(0, point) + "." + digits.substr(point);
        const double expected = std::strtod(text.c_str(), nullptr);
        EXPECT_EQ(DigitsValue(std::string_view(digits).substr(0, point),
                              std::string_view(digits).substr(point)),
                  expected)
            << text;
        if (HasFailure()) {
            return;
        }
    }
}

// Digits with at most one point, read as the engine reads them, against the
// C library's correctly rounded reading.
void ExpectDigitsReadAsStrtod(const std::string& text) {
    const std::size_t at = std::min(text.find('.'), text.size());
    EXPECT_EQ(DigitsValue(std::string_view(text).substr(0, at),
                          std::string_view(text).substr(std::min(at + 1, text.size()))),
              std::strtod(text.c_str(), nullptr))
        << text;
}

// 17 to 19 digits beyond 2^53 are rounded from a 128-bit product or
// quotient: values exactly halfway between two doubles (ties go to the even
// one), just beside halfway, and with the point anywhere, against the C
// library's reading. Its route: WideQuotientValue.
TEST(TextValueTest, AgreesWithStrtodOnHalfwayCasesOfNineteenDigits) {
    std::mt19937_64 random(19);
    for (int i = 0; i < 30'000; ++i) {
        // An odd 54-bit number shifted left is halfway between two doubles;
        // one more or less is just beside it.
        const int shift = static_cast<int>(random() % 10);
        const std::uint64_t odd =
            (std::uint64_t{1} << 53) | random() % (std::uint64_t{1} << 53) | 1;
        const std::uint64_t integer = (odd << shift) + (random() % 3) - 1;
        const std::string digits = std::to_string(integer);
        // The point anywhere (a quotient by a power of ten), or trailing
        // zeros (a product); and odd / 2^j, a tie of the quotient, written
        // as odd * 5^j with the point j digits from the end.
        const std::size_t point = random() % (digits.size() + 1);
        const int halvings = 1 + static_cast<int>(random() % 3);
        std::uint64_t fives = odd;
        for (int j = 0; j < halvings; ++j) {
            fives *= 5;
        }
        std::string tie = std::to_string(fives);
        tie.insert(tie.size() - static_cast<std::size_t>(halvings), ".");
        for (const std::string& text :
             {digits.substr(0, point) + "." + digits.substr(point), digits + "00", tie}) {
            ExpectDigitsReadAsStrtod(text);
        }
        if (HasFailure()) {
            return;
        }
    }
}

// More than 19 digits are read from the first 19 where the rest cannot
// change the rounding: halfway between two doubles of 20 to 23 digits (an
// odd 54-bit number times 2^k), with a digit less or more at the end or
// more digits after it, the point anywhere, against the C library. Its
// route: TruncatedValue.
TEST(TextValueTest, AgreesWithStrtodOnHalfwayCasesOfMoreDigits) {
    std::mt19937_64 random(23);
    for (int i = 0; i < 20'000; ++i) {
        const int shift = 14 + static_cast<int>(random() % 14);
        const std::uint64_t odd =
            (std::uint64_t{1} << 53) | random() % (std::uint64_t{1} << 53) | 1;
        const bits::U128 halfway = bits::U128{odd} << shift;
        std::string digits;
        for (auto rest = halfway; rest != 0; rest /= 10) {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
        }
        std::string beside = digits;
        beside.back() = static_cast<char>(beside.back() == '0' ? '1' : beside.back() - 1);
        const std::size_t point = random() % (digits.size() + 1);
        for (const std::string& text :
             {digits, beside, digits + "0000001",
              digits.substr(0, point) + "." + digits.substr(point),
              beside.substr(0, point) + "." + beside.substr(point) + "9"}) {
            ExpectDigitsReadAsStrtod(text);
        }
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace evalcalc
