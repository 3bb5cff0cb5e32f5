#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace evalcalc {

// The first builds' maths functions report what they refuse ("sqrt: DOMAIN
// error", "pow: OVERFLOW error") and then go on with a stated value. The
// report goes to the sink of the evaluation at hand; the programs show it in
// a box captioned with the program's file name, eval-cli and the tests
// record it. An empty sink drops the report.
using ReportSink = std::function<void(const std::string& text)>;

// "function: kind error"
std::string RuntimeErrorText(std::string_view function, std::string_view kind);

inline void ReportRuntimeError(const ReportSink& sink, std::string_view function,
                               std::string_view kind) {
    if (sink) {
        sink(RuntimeErrorText(function, kind));
    }
}

}  // namespace evalcalc
