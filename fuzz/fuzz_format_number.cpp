// The number-to-text rule on arbitrary 64-bit patterns, against a second
// model built on the C library's printf and strtod:
// - the digits: the exact value rounded to 18 significant digits by printf,
//   then that digit string to 15 with a 16th digit of 5 or more rounding up;
// - the text: written from those digits by the rule's layout, with "." and
//   with "," as the separator;
// - reading the text back with StrictTextToNumber gives the 15-digit value
//   (nothing when that value lies beyond the double range, as the 15-digit
//   form of the largest doubles does).

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "runtime/NumberFormat.h"
#include "runtime/NumberText.h"

namespace evalcalc {
namespace {

using fuzz::Require;

struct Digits {
    std::string digits;  // d1 … dn, no trailing zeros
    int exponent = 0;    // the magnitude is 0.d1…dn × 10^exponent
};

Digits FifteenDigits(double magnitude) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17e", magnitude);
    // "d.ddddddddddddddddde±x"
    std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 17);
    int exponent = std::atoi(std::strchr(buffer, 'e') + 1) + 1;
    const bool up = digits[15] >= '5';
    digits.resize(15);
    if (up) {
        int position = 14;
        for (; position >= 0 && digits[position] == '9'; --position) {
            digits[position] = '0';
        }
        if (position < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[position];
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, exponent};
}

std::string Layout(bool negative, const Digits& shown, const std::string& separator) {
    const std::string& d = shown.digits;
    const int n = static_cast<int>(d.size());
    const int e = shown.exponent;
    std::string text = negative ? "-" : "";
    if (e > 15 || e < -3) {
        text += d.substr(0, 1);
        if (n > 1) {
            text += separator + d.substr(1);
        }
        text += "E" + std::to_string(e - 1);
    } else if (e <= 0) {
        text += "0" + separator + std::string(static_cast<std::size_t>(-e), '0') + d;
    } else if (n <= e) {
        text += d + std::string(static_cast<std::size_t>(e - n), '0');
    } else {
        text += d.substr(0, static_cast<std::size_t>(e)) + separator +
                d.substr(static_cast<std::size_t>(e));
    }
    return text;
}

}  // namespace
}  // namespace evalcalc

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace evalcalc;
    if (size < sizeof(double)) {
        return 0;
    }
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const std::string_view input(reinterpret_cast<const char*>(data), sizeof value);

    const std::string point = FormatNumber(value, ".");
    const std::string comma = FormatNumber(value, ",");
    Require(FormatDouble(value, ".") == point && FormatDouble(value, ",") == comma,
            "a double is written alike with and without the 80-bit value", input);
    if (std::isnan(value)) {
        Require(point == "NAN" && comma == "NAN", "not-a-number is NAN", input);
        return 0;
    }
    if (std::isinf(value)) {
        Require(point == (value < 0 ? "-INF" : "INF") && comma == point, "infinities", input);
        return 0;
    }
    if (value == 0) {
        Require(point == "0" && comma == "0", "both zeros are 0", input);
        return 0;
    }

    const Digits shown = FifteenDigits(std::fabs(value));
    Require(point == Layout(value < 0, shown, "."), "the text with \".\" follows the rule", input);
    Require(comma == Layout(value < 0, shown, ","), "the text with \",\" follows the rule", input);

    const std::string scientific =
        (value < 0 ? "-0." : "0.") + shown.digits + "e" + std::to_string(shown.exponent);
    errno = 0;
    const double rounded = std::strtod(scientific.c_str(), nullptr);
    const bool beyondRange = std::isinf(rounded);
    const std::optional<long double> readBack = StrictTextToNumber(point, ".");
    if (beyondRange) {
        Require(!readBack, "a text beyond the double range does not read back", input);
    } else {
        Require(readBack && static_cast<double>(*readBack) == rounded &&
                    std::signbit(static_cast<double>(*readBack)) == std::signbit(rounded),
                "reading the text back gives the value at 15 digits", input);
    }
    return 0;
}
