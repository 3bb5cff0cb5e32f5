/*
 * Passes maths error reports to one replaceable callback shared by the process, or to standard
 * error while none is set.
 */
#include "platform/RuntimeErrors.h"

#include <cstdio>
#include <utility>

#include "runtime/RuntimeErrors.h"

namespace evalcalc {

namespace {
// Built on first use, so it is ready even for a call made during static initialisation.
RuntimeErrorReporter& Installed() {
    static RuntimeErrorReporter reporter;
    return reporter;
}
}  // namespace

void ReportRuntimeError(std::string_view function, std::string_view kind) {
    ReportRuntimeErrorText(RuntimeErrorText(function, kind));
}

void ReportRuntimeErrorText(const std::string& text) {
    if (Installed()) {
        Installed()(text);
        return;
    }
    const std::string line = text + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

RuntimeErrorReporter SetRuntimeErrorReporter(RuntimeErrorReporter reporter) {
    return std::exchange(Installed(), std::move(reporter));
}

}  // namespace evalcalc
