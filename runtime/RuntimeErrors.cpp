/*
 * Builds an owned copy of the message that ReportRuntimeError passes to a non-empty sink.
 */
#include "runtime/RuntimeErrors.h"

namespace evalcalc {

std::string RuntimeErrorText(std::string_view function, std::string_view kind) {
    std::string text(function);
    text += ": ";
    text += kind;
    text += " error";
    return text;
}

}  // namespace evalcalc
