/*
 * Keeps the decimal separator in the calling thread's current environment; an empty one is stored
 * as ".".
 */
#include "runtime/LocaleSettings.h"

#include <utility>

#include "runtime/Environment.h"

namespace evalcalc {

const std::string& DecimalSeparator() { return CurrentEnvironment().decimalSeparator; }

void SetDecimalSeparator(std::string separator) {
    CurrentEnvironment().decimalSeparator = separator.empty() ? std::string(".") : std::move(separator);
}

}  // namespace evalcalc
