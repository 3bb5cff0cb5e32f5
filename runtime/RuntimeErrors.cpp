#include "runtime/RuntimeErrors.h"

#include <iostream>
#include <utility>

namespace evalcalc {

namespace {
RuntimeErrorReporter& Installed() {
    static RuntimeErrorReporter reporter;
    return reporter;
}
}  // namespace

void ReportRuntimeError(const std::string& function, const std::string& kind) {
    const std::string text = function + ": " + kind + " error";
    if (Installed()) {
        Installed()(text);
        return;
    }
    std::cerr << text << '\n';
}

RuntimeErrorReporter SetRuntimeErrorReporter(RuntimeErrorReporter reporter) {
    return std::exchange(Installed(), std::move(reporter));
}

}  // namespace evalcalc
