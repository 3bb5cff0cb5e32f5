#pragma once

#include <string>

namespace evalcalc {

// The user's decimal separator, as the platform layer reads it at start and
// after every locale change ("." until then); part of the calling thread's
// environment. Nothing here consults the C
// library's locale: the platform toolkit changes that behind our back.
const std::string& DecimalSeparator();
void SetDecimalSeparator(std::string separator);

}  // namespace evalcalc
