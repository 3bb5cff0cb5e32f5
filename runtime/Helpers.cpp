/*
 * Takes signs, whole parts, 32-bit integers and character codes from numbers and texts. The
 * integer forms round first, then share one range check and wrap.
 */
#include "runtime/Helpers.h"

#include <cmath>

#include "runtime/Faults.h"
#include "runtime/NumberText.h"

namespace evalcalc {

namespace {

constexpr long double kTwoTo63 = 9223372036854775808.0L;

std::int32_t LowWord(long double whole) {
    // Casting a value outside the 64-bit range is undefined, so it is refused first. The negated
    // test catches not-a-number too, and also -2^63 itself.
    if (!std::isless(std::fabs(whole), kTwoTo63)) {
        throw FloatInvalidOperationError();
    }
    const auto wide = static_cast<std::int64_t>(whole);
    // Keeps the low 32 bits: 3000000000 becomes -1294967296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
}

double Unsigned(double whole) {
    // Negative zero equals 0, so trunc(-0.5) comes out as +0.
    return whole == 0 ? 0.0 : whole;
}

}  // namespace

int SignOf(double x) {
    if (std::isgreater(x, 0.0)) {
        return 1;
    }
    return x == 0 ? 0 : -1;
}

double WholePartTowardZero(double x) {
    return Unsigned(std::trunc(x));
}

double WholePartFloor(double x) {
    return Unsigned(std::floor(x));
}

std::int32_t FloorToInt(double x) {
    return LowWord(std::floor(x));
}

std::int32_t TruncToInt(double x) {
    return LowWord(std::trunc(x));
}

std::int32_t RoundTextToInt(std::string_view text, std::string_view localeSeparator) {
    const std::optional<long double> value = StrictTextToNumber(text, localeSeparator);
    if (!value) {
        throw ConversionError("'" + std::string(text) + "' is not a valid floating point value");
    }
    const long double x = *value;
    // Not-a-number takes the trunc branch and is refused in LowWord.
    return LowWord(std::isgreaterequal(x, 0.0L) ? std::floor(x + 0.5L) : std::trunc(x - 0.5L));
}

int FirstCharCode(std::string_view text, Build build) {
    if (text.empty()) {
        if (build == Build::First) {
            throw RangeError();
        }
        return 0;
    }
    // Through unsigned char, byte 0xE9 gives 233 even where char is signed.
    return static_cast<unsigned char>(text.front());
}

}  // namespace evalcalc
