#include "runtime/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

namespace evalcalc {

namespace {

constexpr int kRoundingDigits = 18;
constexpr int kShownDigits = 15;

// The significant digits d1 … dn and the exponent E of 0.d1…dn × 10^E.
// Held in place: a string of 18 digits would be an allocation for every
// answer written.
struct ShownDigits {
    char digits[kRoundingDigits] = {};
    int count = 0;
    int exponent = 0;

    std::string_view Digits() const { return {digits, static_cast<std::size_t>(count)}; }
};

// Rounds the exact magnitude to 18 digits, then that digit string to 15.
// The second rounding looks at the 16th digit only: 0.1234567890123454996
// becomes 0.123456789012345500 and then 0.123456789012346, not ...345.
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

ShownDigits RoundedDigits(Extended magnitude) {
    char buffer[64];
    // A magnitude that a double holds exactly (every result of the first
    // build) has the same exact digits either way; the library writes a
    // double's itself, several times faster than an 80-bit value's.
    const bool inDoubleRange = magnitude <= Extended(std::numeric_limits<double>::max());
    const double asDouble = inDoubleRange ? extended::ToDouble(magnitude) : 0.0;
    const auto result =
        inDoubleRange && Extended(asDouble) == magnitude
            ? DoubleScientificChars(buffer, buffer + sizeof buffer, asDouble, kRoundingDigits - 1)
            : extended::ToScientificChars(buffer, buffer + sizeof buffer, magnitude,
                                          kRoundingDigits - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));

    // "d.ddddddddddddddddde±x": one digit, the point, 17 digits, the exponent.
    ShownDigits shown;
    shown.digits[0] = text[0];
    text.copy(shown.digits + 1, kRoundingDigits - 1, 2);
    int scientificExponent = 0;
    const std::string_view exponentText = text.substr(text.find('e') + 1);
    std::from_chars(exponentText.data() + (exponentText[0] == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), scientificExponent);
    shown.exponent = scientificExponent + 1;

    const bool roundUp = shown.digits[kShownDigits] >= '5';
    if (roundUp) {
        int position = kShownDigits - 1;
        while (position >= 0 && shown.digits[position] == '9') {
            shown.digits[position] = '0';
            --position;
        }
        if (position < 0) {
            shown.digits[0] = '1';
            ++shown.exponent;
        } else {
            ++shown.digits[position];
        }
    }
    const std::size_t lastNonZero =
        std::string_view(shown.digits, kShownDigits).find_last_not_of('0');
    shown.count = static_cast<int>(lastNonZero + 1);
    return shown;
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

    const ShownDigits shown = RoundedDigits(extended::Abs(value));
    const std::string_view digits = shown.Digits();
    const int exponent = shown.exponent;
    const int count = static_cast<int>(digits.size());

    std::string text = value < Extended(0) ? "-" : "";
    if (exponent > 15 || exponent < -3) {
        text += digits[0];
        if (count > 1) {
            text += decimalSeparator;
            text.append(digits.substr(1));
        }
        text += 'E';
        text += std::to_string(exponent - 1);
    } else if (exponent <= 0) {
        text += '0';
        text += decimalSeparator;
        text.append(static_cast<std::size_t>(-exponent), '0');
        text += digits;
    } else {
        if (count <= exponent) {
            text += digits;
            text.append(static_cast<std::size_t>(exponent - count), '0');
        } else {
            text.append(digits.substr(0, static_cast<std::size_t>(exponent)));
            text += decimalSeparator;
            text.append(digits.substr(static_cast<std::size_t>(exponent)));
        }
    }
    return text;
}

}  // namespace evalcalc
