#pragma once

#include <functional>
#include <string>

namespace evalcalc {

// The first builds' maths functions report what they refuse ("sqrt: DOMAIN
// error", "pow: OVERFLOW error") and then go on with a stated value. The
// programs show such a report in a box captioned with the program's file
// name; eval-cli and the tests record it.
using RuntimeErrorReporter = std::function<void(const std::string& text)>;

// Formats "function: kind error" and hands it to the installed reporter
// (standard error when none is installed).
void ReportRuntimeError(const std::string& function, const std::string& kind);

// Hands a report's whole text to the installed reporter.
void ReportRuntimeErrorText(const std::string& text);

// The reporter is part of the calling thread's environment.
RuntimeErrorReporter SetRuntimeErrorReporter(RuntimeErrorReporter reporter);

}  // namespace evalcalc
