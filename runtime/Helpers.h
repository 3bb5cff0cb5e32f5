#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/Build.h"
#include "runtime/LocaleSettings.h"

namespace evalcalc {

// 1 above 0, 0 at either zero, -1 below. Not-a-number is neither above nor
// equal to 0, so it gives -1; the comparisons are quiet and raise no flag.
int SignOf(double x);

// Whole parts as exact numbers, for any finite x: the results of "FIX" and
// "INT" are whole numbers of any size (INT(3E9) is 3000000000, not a wrapped
// 32-bit value). Not-a-number and the infinities pass through unchanged. A
// zero result is +0: whole numbers carry no sign.
double WholePartTowardZero(double x);
double WholePartFloor(double x);

// The 32-bit forms: the low 32 bits of the 64-bit whole part, so results
// beyond the 32-bit range wrap (2^32 + 5 gives 5). A whole part outside the
// 64-bit range, or a not-a-number, is an invalid operation fault.
// FloorToInt(-0.5) is -1, TruncToInt(-0.5) is 0.
std::int32_t FloorToInt(double x);
std::int32_t TruncToInt(double x);

// The value of a number text, halves rounded away from zero: "2.5" gives 3,
// "-2.5" gives -3, "2.4" gives 2. The text is read with the strict
// conversion; a text it refuses throws ConversionError. Wraps as FloorToInt.
std::int32_t RoundTextToInt(std::string_view text,
                            std::string_view localeSeparator = DecimalSeparator());

// The character code (0..255) of the first character. An empty text throws
// RangeError in the first build and gives 0 in the second.
int FirstCharCode(std::string_view text, Build build);

}  // namespace evalcalc
