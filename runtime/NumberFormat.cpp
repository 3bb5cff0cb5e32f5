#include "runtime/NumberFormat.h"

// Placeholder until the writer is done.
#include <cstdio>

namespace evalcalc {

std::string FormatNumber(long double value, std::string_view) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15Lg", value);
    return buffer;
}

}  // namespace evalcalc
