#pragma once

#include <string>

namespace evalcalc {

// The user's decimal separator, as the platform layer reads it at start and
// after every locale change ("." until then), for the windows to show
// numbers with and to hand to their evaluation contexts. Process-wide: the
// window programs have one user interface thread. Nothing here consults the
// C library's locale: the platform toolkit changes that behind our back.
const std::string& DecimalSeparator();
void SetDecimalSeparator(std::string separator);

}  // namespace evalcalc
