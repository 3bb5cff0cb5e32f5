#include "runtime/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "extended/Bits.h"

namespace evalcalc {

namespace {

constexpr int kRoundingDigits = 18;
constexpr int kShownDigits = 15;

// The significant digits d1 … dn and the exponent E of 0.d1…dn × 10^E.
// Held in place: a string of 18 digits would be an allocation for every
// answer written.
struct ShownDigits {
    char digits[kShownDigits] = {};
    int count = 0;
    int exponent = 0;

    std::string_view Digits() const { return {digits, static_cast<std::size_t>(count)}; }
};

// A double's exact digits, correctly rounded to precision digits after the
// first. Emscripten's C++ library writes no floating-point value with a
// precision; the 80-bit writer, which holds every double exactly, writes
// the same digits there.
std::to_chars_result DoubleScientificChars(char* first, char* last, double value, int precision) {
#if defined(__EMSCRIPTEN__)
    return extended::ToScientificChars(first, last, Extended(value), precision);
#else
    return std::to_chars(first, last, value, std::chars_format::scientific, precision);
#endif
}

using bits::kPowersOfFive;
using bits::kPowersOfTen;

constexpr std::uint64_t kEighteenDigits = kPowersOfTen[17];

// floor(log10(2^power)) for |power| below 2,600.
constexpr int FloorLog10OfPowerOfTwo(int power) {
    return (power * 78913) >> 18;
}

// The digits of a normal double v from 1E-15 up to 1E37 rounded to 18, ties
// to even, from its exact value, as the library's writer rounds them: the
// whole number n of 18 digits and the exponent E with v ~ 0.n × 10^E.
// Nearly every answer lies there, and the library's general writer cost
// several times the rest of a short line's evaluation. v = m × 2^e with m
// below 2^53; v × 10^s (s = 18 - E) is exact in 128 bits over that range:
// m × 5^s × 2^(e+s) with s at most 32, or for large v, an integer, its
// quotient and remainder by 10^-s. False outside the range.
bool EighteenDigits(double value, std::uint64_t& digits, int& exponent) {
    const std::uint64_t bits = bits::DoubleBits(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) {
        return false;
    }
    constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;
    const std::uint64_t significand = (bits & (kHiddenBit - 1)) | kHiddenBit;
    const int binaryExponent = biased - 1075;
    // 2^(e+52) <= v < 2^(e+53): E is this or one more.
    int decimalExponent = FloorLog10OfPowerOfTwo(binaryExponent + 52) + 1;
    for (;;) {
        const int scale = 18 - decimalExponent;
        bits::U128 whole = 0;
        bool roundUp = false;
        if (scale >= 0) {
            if (scale > 32) {
                return false;
            }
            constexpr int kLargestFive = static_cast<int>(kPowersOfFive.size()) - 1;
            bits::U128 scaled = bits::FullProduct(
                significand,
                kPowersOfFive[static_cast<std::size_t>(std::min(scale, kLargestFive))]);
            if (scale > kLargestFive) {
                scaled *= kPowersOfFive[static_cast<std::size_t>(scale - kLargestFive)];
            }
            const int power = binaryExponent + scale;
            if (power >= 0) {
                whole = scaled << power;
            } else {
                const int shift = -power;
                whole = scaled >> shift;
                const bits::U128 rest = scaled & ((bits::U128{1} << shift) - 1);
                const bits::U128 half = bits::U128{1} << (shift - 1);
                roundUp = bits::RoundsUpToEven(rest, half, (whole & 1) != 0);
            }
        } else {
            // At least 10^18, so a whole number: m × 2^e with e from 7.
            if (-scale > 19) {
                return false;
            }
            const std::uint64_t divisor = kPowersOfTen[static_cast<std::size_t>(-scale)];
            const bits::U128 integer = bits::U128{significand} << binaryExponent;
            whole = integer / divisor;
            const auto rest = static_cast<std::uint64_t>(integer % divisor);
            roundUp = bits::RoundsUpToEven(rest, divisor / 2, (whole & 1) != 0);
        }
        if (whole >= 10 * kEighteenDigits) {
            ++decimalExponent;
            continue;
        }
        // No double rounds up to 10^18 here: the largest below a power of
        // ten, 0.99999999999999989 of it, has an 8 for its 17th digit.
        digits = static_cast<std::uint64_t>(whole) + (roundUp ? 1 : 0);
        exponent = decimalExponent;
        return true;
    }
}

// The 18 digits and exponent of a text "d.ddddddddddddddddde±x" (one digit,
// the point, 17 digits, the exponent) that a writer of scientific text made.
void ReadScientific(std::string_view text, std::uint64_t& digits, int& exponent) {
    digits = static_cast<std::uint64_t>(text[0] - '0');
    for (std::size_t i = 2; i < 2 + kRoundingDigits - 1; ++i) {
        digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    int scientificExponent = 0;
    const std::string_view exponentText = text.substr(text.find('e') + 1);
    std::from_chars(exponentText.data() + (exponentText[0] == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), scientificExponent);
    exponent = scientificExponent + 1;
}

// The 18 digits of a positive finite double, correctly rounded: from its
// exact value in 128 bits where nearly every answer lies, else written by
// the library (FormatNumberTest.DoublesAgreeWithTheLibrarysDigits and
// fuzz_format_number hold the two equal).
void DoubleEighteenDigits(double magnitude, std::uint64_t& digits, int& exponent) {
    if (EighteenDigits(magnitude, digits, exponent)) {
        return;
    }
    char buffer[64];
    const auto result =
        DoubleScientificChars(buffer, buffer + sizeof buffer, magnitude, kRoundingDigits - 1);
    ReadScientific({buffer, static_cast<std::size_t>(result.ptr - buffer)}, digits, exponent);
}

// The 18 digits of a positive finite 80-bit value: a double's, as above,
// when it holds one exactly (every result of the first build), else written
// by the 80-bit writer, several times slower than a double's.
void ExtendedEighteenDigits(Extended magnitude, std::uint64_t& digits, int& exponent) {
    const double asDouble = extended::ToDouble(magnitude);
    if (Extended(asDouble) == magnitude) {
        DoubleEighteenDigits(asDouble, digits, exponent);
        return;
    }
    char buffer[64];
    const auto result =
        extended::ToScientificChars(buffer, buffer + sizeof buffer, magnitude, kRoundingDigits - 1);
    ReadScientific({buffer, static_cast<std::size_t>(result.ptr - buffer)}, digits, exponent);
}

// Rounds 18 digits to 15 by the 16th alone: 0.1234567890123454996 became
// 0.123456789012345500 and then becomes 0.123456789012346, not ...345.
ShownDigits FifteenDigits(std::uint64_t digits, int exponent) {
    constexpr std::uint64_t kFifteenDigits = kPowersOfTen[14];
    digits = digits / 1000 + (digits % 1000 >= 500 ? 1 : 0);
    if (digits == 10 * kFifteenDigits) {
        digits = kFifteenDigits;
        ++exponent;
    }
    ShownDigits shown;
    shown.exponent = exponent;
    // Written from two 32-bit halves of 7 and 8 digits: WebAssembly has no
    // 64-bit multiplication's high half, so each 64-bit division by 10 was
    // a call.
    const auto writeDigits = [&shown](std::uint32_t value, int last, int count) {
        for (int position = last; position > last - count; --position) {
            shown.digits[position] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    writeDigits(static_cast<std::uint32_t>(digits % 100'000'000), kShownDigits - 1, 8);
    writeDigits(static_cast<std::uint32_t>(digits / 100'000'000), kShownDigits - 9, 7);
    shown.count = kShownDigits;
    while (shown.digits[shown.count - 1] == '0') {
        --shown.count;
    }
    return shown;
}

// The text of a number from its sign and shown digits.
std::string Composed(bool negative, const ShownDigits& shown, std::string_view decimalSeparator) {
    const std::string_view digits = shown.Digits();
    const int exponent = shown.exponent;
    const auto count = static_cast<std::size_t>(shown.count);
    const bool exponentForm = exponent > 15 || exponent < -3;

    // Measured first and written in place: one allocation at most.
    char exponentText[8] = {};
    std::size_t exponentLength = 0;
    std::size_t length = negative ? 1 : 0;
    if (exponentForm) {
        exponentLength = static_cast<std::size_t>(
            std::to_chars(exponentText, exponentText + sizeof exponentText, exponent - 1).ptr -
            exponentText);
        length += 1 + (count > 1 ? decimalSeparator.size() + count - 1 : 0) + 1 + exponentLength;
    } else if (exponent <= 0) {
        length += 1 + decimalSeparator.size() + static_cast<std::size_t>(-exponent) + count;
    } else {
        const auto whole = static_cast<std::size_t>(exponent);
        length += count <= whole ? whole : count + decimalSeparator.size();
    }
    std::string text(length, '0');
    char* out = text.data();
    const auto put = [&out](std::string_view part) {
        std::memcpy(out, part.data(), part.size());
        out += part.size();
    };
    if (negative) {
        *out++ = '-';
    }
    if (exponentForm) {
        *out++ = digits[0];
        if (count > 1) {
            put(decimalSeparator);
            put(digits.substr(1));
        }
        *out++ = 'E';
        put({exponentText, exponentLength});
    } else if (exponent <= 0) {
        ++out;
        put(decimalSeparator);
        out += -exponent;
        put(digits);
    } else if (count <= static_cast<std::size_t>(exponent)) {
        // The zeros after the digits are there already.
        put(digits);
    } else {
        put(digits.substr(0, static_cast<std::size_t>(exponent)));
        put(decimalSeparator);
        put(digits.substr(static_cast<std::size_t>(exponent)));
    }
    return text;
}

}  // namespace

std::string FormatNumber(Extended value, std::string_view decimalSeparator) {
    if (extended::IsNaN(value)) {
        return "NAN";
    }
    if (extended::IsInfinite(value)) {
        return value < Extended(0) ? "-INF" : "INF";
    }
    if (value == Extended(0)) {
        return "0";
    }
    std::uint64_t digits = 0;
    int exponent = 0;
    ExtendedEighteenDigits(extended::Abs(value), digits, exponent);
    return Composed(value < Extended(0), FifteenDigits(digits, exponent), decimalSeparator);
}

std::string FormatDouble(double value, std::string_view decimalSeparator) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0) {
        return "0";
    }
    std::uint64_t digits = 0;
    int exponent = 0;
    DoubleEighteenDigits(std::fabs(value), digits, exponent);
    return Composed(value < 0, FifteenDigits(digits, exponent), decimalSeparator);
}

}  // namespace evalcalc
