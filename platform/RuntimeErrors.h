#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace evalcalc {

// Where the windows' maths reports go ("sqrt: DOMAIN error"): the programs
// show each in a box captioned with the program's file name, the tests
// record them. Process-wide, as the window programs have one user
// interface thread; without an installed reporter a report is written to
// standard error.
using RuntimeErrorReporter = std::function<void(const std::string& text)>;

// Formats "function: kind error" and hands it to the installed reporter.
void ReportRuntimeError(std::string_view function, std::string_view kind);

// Hands a report's whole text to the installed reporter.
void ReportRuntimeErrorText(const std::string& text);

// Installs a reporter and returns the one it replaces.
RuntimeErrorReporter SetRuntimeErrorReporter(RuntimeErrorReporter reporter);

}  // namespace evalcalc
