#include "runtime/RuntimeErrors.h"

#include <cstdio>
#include <utility>

#include "runtime/Environment.h"

namespace evalcalc {

namespace {
RuntimeErrorReporter& Installed() {
    return CurrentEnvironment().runtimeErrorReporter;
}
}  // namespace

void ReportRuntimeError(const std::string& function, const std::string& kind) {
    ReportRuntimeErrorText(function + ": " + kind + " error");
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
