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

// How many values the text conversion test writes; a long run sets
// EVALCALC_SOFT_EXTENDED_TEXTS (1000000 and more).
std::uint64_t TextCount() {
    if (const char* text = std::getenv("EVALCALC_SOFT_EXTENDED_TEXTS")) {
        const unsigned long long count = std::strtoull(text, nullptr, 10);
        if (count > 0) {
            return count;
        }
    }
    return 10000;
}

struct Written {
    std::string text;
    std::errc error;
    std::ptrdiff_t end;  // where the returned pointer lies in the buffer
};

Written SoftScientific(Extended80 x, int precision, std::size_t room) {
    std::string buffer(room, '#');
    const auto [end, error] = ToScientificChars(buffer.data(), buffer.data() + room, x, precision);
    const std::ptrdiff_t length = end - buffer.data();
    return {error == std::errc{} ? buffer.substr(0, static_cast<std::size_t>(length)) : "", error,
            length};
}

Written HardwareScientific(Extended80 x, int precision, std::size_t room) {
    std::string buffer(room, '#');
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + room, ToHardware(x),
                                            std::chars_format::scientific, precision);
    const std::ptrdiff_t length = end - buffer.data();
    return {error == std::errc{} ? buffer.substr(0, static_cast<std::size_t>(length)) : "", error,
            length};
}

std::size_t RoomFor(int precision) {
    return static_cast<std::size_t>(precision < 0 ? 6 : precision) + 16;
}

std::string DecimalText(U128 value) {
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return text;
}

// Values whose decimal expansion ends in a 5 at the digit that decides the
// rounding, with the precision that makes it so, or a neighbour one or two
// units away; and the nearest values to powers of ten and to decimal
// strings that end in such a 5.
class TextOperands {
  public:
    explicit TextOperands(std::uint64_t seed) : operands(seed) {}

    std::pair<Extended80, int> Next() {
        int precision = operands.Below(4) != 0 ? 17 : static_cast<int>(operands.Below(41));
        Extended80 x;
        switch (operands.Below(8)) {
            case 0:
                x = DyadicTie(precision);
                break;
            case 1:
                x = IntegerTie(precision);
                break;
            case 2:
                x = Nearest("1e" + std::to_string(operands.Between(-4951, 4932)));
                break;
            case 3:
                x = Nearest(DecimalWithFive());
                break;
            case 4:  // subnormal
                x = Operands::Make(operands.Coin(), 0, operands.Bits() >> operands.Below(64));
                break;
            default:
                x = operands.Any();
                break;
        }
        if (IsFinite(x) && !IsZero(x) && operands.Below(3) == 0) {
            x = Step(x, operands.Coin() ? 1 : 2, operands.Coin());
        }
        return {x, precision};
    }

  private:
    // a * 2^-b for odd a: its expansion has exactly as many significant
    // digits as a * 5^b, the last of them a 5.
    Extended80 DyadicTie(int& precision) {
        const int aBits = 1 + static_cast<int>(operands.Below(64));
        const int b =
            1 + static_cast<int>(operands.Below(static_cast<std::uint64_t>((127 - aBits) * 3 / 7)));
        const std::uint64_t a =
            ((operands.Bits() >> (64 - aBits)) | 1) | (std::uint64_t{1} << (aBits - 1));
        U128 product = a;
        for (int i = 0; i < b; ++i) {
            product *= 5;
        }
        precision = std::max(static_cast<int>(DecimalText(product).size()) - 2, 0);
        const Extended80 x = FromHardware(std::ldexp(static_cast<long double>(a), -b));
        return operands.Coin() ? Negate(x) : x;
    }

    // A whole number ending in 5 times a power of ten that keeps it exact:
    // 10^18 + 5 and the like.
    Extended80 IntegerTie(int& precision) {
        const std::uint64_t bound = std::uint64_t{1} << operands.Between(4, 63);
        const std::uint64_t n = (operands.Below(bound / 10) * 10) + 5;
        std::uint64_t scaled = n;
        int zeros = 0;
        while (operands.Coin() && scaled < ~std::uint64_t{0} / 5) {
            scaled *= 5;
            ++zeros;
        }
        precision = std::max(static_cast<int>(DecimalText(n).size()) - 2, 0);
        const Extended80 x = FromHardware(std::ldexp(static_cast<long double>(scaled), zeros));
        return operands.Coin() ? Negate(x) : x;
    }

    // Nineteen significant digits, the last a 5, anywhere in the range.
    std::string DecimalWithFive() {
        std::string text = std::to_string(1 + operands.Below(9)) + ".";
        for (int i = 0; i < 17; ++i) {
            text += static_cast<char>('0' + operands.Below(10));
        }
        text += "5e" + std::to_string(operands.Between(-4950, 4931));
        return text;
    }

    static Extended80 Nearest(const std::string& text) {
        return FromHardware(std::strtold(text.c_str(), nullptr));
    }

    static Extended80 Step(Extended80 x, int units, bool up) {
        long double value = ToHardware(x);
        for (int i = 0; i < units; ++i) {
            value = std::nextafter(value, up ? LDBL_MAX : -LDBL_MAX);
        }
        return FromHardware(value);
    }

    Operands operands;
};

TEST(SoftExtendedTest, ScientificTextMatchesToCharsOnLongDouble) {
    TextOperands operands(0x5EED0086u);
    Tally tally("ToScientificChars");
    const std::uint64_t count = TextCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto [x, precision] = operands.Next();
        const Written soft = SoftScientific(x, precision, RoomFor(precision));
        const Written hardware = HardwareScientific(x, precision, RoomFor(precision));
        tally.Check(soft.error == std::errc{} && soft.text == hardware.text,
                    Describe(x) + " precision " + std::to_string(precision) + ": " + soft.text +
                        ", to_chars " + hardware.text);
    }
}

TEST(SoftExtendedTest, NamedScientificTextCasesMatchToChars) {
    struct Row {
        int line;
        long double x;
        int precision;
    };
    // The special values; ties to even at precision 0; the ends of the
    // range, whose every digit is written at the widest precisions (the
    // smallest subnormal, 5^16445 / 10^16445, has 11,495 significant digits,
    // the last a 5 that one fewer makes a tie; the largest finite value has
    // 4,933); the default precision.
    constexpr long double kMinSubnormal = 0x1p-16445L;
    static const Row kRows[] = {
        ROW(0.0L, 17),
        ROW(-0.0L, 17),
        ROW(0.0L, 0),
        ROW(__builtin_infl(), 17),
        ROW(-__builtin_infl(), 3),
        ROW(__builtin_nanl(""), 17),
        ROW(-__builtin_nanl(""), 0),
        ROW(9.5L, 0),
        ROW(8.5L, 0),
        ROW(0.25L, 0),
        ROW(0.125L, 1),
        ROW(1e18L + 5, 17),
        ROW(1e18L + 15, 17),
        ROW(99999999999999999950.0L, 17),
        ROW(1.0L, 40),
        ROW(LDBL_MAX, 17),
        ROW(LDBL_MAX, 0),
        ROW(LDBL_MAX, 5000),
        ROW(LDBL_MIN, 17),
        ROW(LDBL_MIN, 12000),
        ROW(kMinSubnormal, 17),
        ROW(kMinSubnormal, 0),
        ROW(kMinSubnormal, 11494),
        ROW(kMinSubnormal, 11493),
        ROW(kMinSubnormal, 12000),
        ROW(-kMinSubnormal * 3, 17),
        ROW(LDBL_MIN - kMinSubnormal, 17),
        ROW(1.0L / 3, -1),
        ROW(-1.0L / 3, 100),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        const Extended80 x = FromHardware(row.x);
        const Written soft = SoftScientific(x, row.precision, RoomFor(row.precision));
        const Written hardware = HardwareScientific(x, row.precision, RoomFor(row.precision));
        EXPECT_EQ(soft.error, std::errc{});
        EXPECT_EQ(soft.text, hardware.text);
    }
}

TEST(SoftExtendedTest, ScientificTextReportsABufferTooSmallAsToCharsDoes) {
    struct Row {
        int line;
        long double x;
        int precision;
    };
    // Rounding that carries into a third exponent digit, a four-digit
    // exponent, a sign, and the special values.
    static const Row kRows[] = {
        ROW(9.9999e99L, 2),         ROW(-1.5e-4000L, 17),        ROW(1.0L, 0),
        ROW(-__builtin_infl(), 17), ROW(__builtin_nanl(""), 17), ROW(-0.0L, 3),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        const Extended80 x = FromHardware(row.x);
        const std::size_t needed = HardwareScientific(x, row.precision, 64).text.size();
        for (std::size_t room = 0; room <= needed; ++room) {
            const Written soft = SoftScientific(x, row.precision, room);
            const Written hardware = HardwareScientific(x, row.precision, room);
            EXPECT_EQ(soft.error, hardware.error) << room;
            EXPECT_EQ(soft.end, hardware.end) << room;
            EXPECT_EQ(soft.text, hardware.text) << room;
        }
        EXPECT_EQ(SoftScientific(x, row.precision, needed - 1).error, std::errc::value_too_large);
    }
}

#endif

}  // namespace
}  // namespace evalcalc::soft
