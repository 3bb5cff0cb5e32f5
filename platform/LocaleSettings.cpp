/*
 * DecimalSeparator returns a reference to the one stored string, so holders see later changes; an
 * empty value becomes ".".
 */
#include "platform/LocaleSettings.h"

#include <utility>

namespace evalcalc {

namespace {
std::string& Current() {
    static std::string separator = ".";
    return separator;
}
}  // namespace

const std::string& DecimalSeparator() {
    return Current();
}

void SetDecimalSeparator(std::string separator) {
    Current() = separator.empty() ? std::string(".") : std::move(separator);
}

}  // namespace evalcalc
