#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/Build.h"

namespace evalcalc {

// The lenient reader of a number at the front of a text. Never fails: a text
// it cannot read gives 0. The two builds read differently (the first stops a
// number at ","; the second accepts the locale separator and refuses a text
// with a stray sign). A number beyond the double range reads as an infinity
// of its sign, one below it as zero (or a denormal, correctly rounded).
double TextValue(std::string_view text, Build build, std::string_view localeSeparator);

// The number integerDigits.fractionDigits, both made of decimal digits only
// (either may be empty), correctly rounded to a double; +infinity beyond the
// double range. It is what TextValue gives for that text in either build and
// with either separator, read where it lies instead of copied into a text.
double DigitsValue(std::string_view integerDigits, std::string_view fractionDigits);

// Octal digits from the front of a text, in wrapping 32-bit arithmetic.
int32_t OctalDigitsValue(std::string_view text);

// The strict, locale-aware text-to-number conversion: optional sign, digits
// with the locale separator, optional exponent; the whole text must match.
// Answers nothing for a text it refuses, and also for a number beyond the
// double range. The value is correctly rounded to a double, then widened.
std::optional<double> StrictTextToNumber(std::string_view text, std::string_view localeSeparator);

}  // namespace evalcalc
