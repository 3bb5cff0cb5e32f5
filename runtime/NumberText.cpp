#include "runtime/NumberText.h"

// Placeholder until the readers are written: reads plain decimal digits only.
#include <charconv>

namespace evalcalc {

double TextValue(std::string_view text, Build, std::string_view) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}
int32_t OctalDigitsValue(std::string_view) { return 0; }
bool IsNumericText(std::string_view text) {
    return text.size() == 1 && text[0] >= '0' && text[0] <= '9';
}
std::optional<long double> StrictTextToNumber(std::string_view, std::string_view) { return {}; }

}  // namespace evalcalc
