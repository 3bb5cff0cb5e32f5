#pragma once

#include <string>
#include <string_view>

#include "runtime/Extended.h"

namespace evalcalc {

// Writes a number as the programs show it: the general format with 15
// significant digits (rounded through 18 digits first), "NAN", "INF",
// "-INF", "0" for both zeros, the exponent form outside 1E-4 .. 1E15
// ("1E15", "1.5E-7"), no thousands separators. Takes an 80-bit value so that
// results that were never stored as doubles keep their precision.
std::string FormatNumber(Extended value, std::string_view decimalSeparator);

// The same text for a double, without the 80-bit value where the software
// one stands in for it (WebAssembly, arm64), whose every step is a call.
std::string FormatDouble(double value, std::string_view decimalSeparator);

}  // namespace evalcalc
