/*
 * Shows messages through the current environment's replaceable function, or on standard error
 * while none is set.
 */
#include "runtime/MessageBoxHook.h"

#include <iostream>
#include <utility>

#include "runtime/Environment.h"

namespace evalcalc {

namespace {
MessageBoxFunction& Installed() {
    return CurrentEnvironment().messageBox;
}
}  // namespace

void ShowMessageBox(const std::string& caption, const std::string& text, BoxIcon icon) {
    if (Installed()) {
        Installed()(caption, text, icon);
        return;
    }
    std::cerr << caption << ": " << text << '\n';
}

std::string WithFullStop(const std::string& message) {
    // Unsigned, so bytes from 128 up also gain a stop; "!" and ")" sort below "." and gain none.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + '.';
    }
    return message;
}

// Hands back the previous function, so a caller can restore it.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function) {
    return std::exchange(Installed(), std::move(function));
}

}  // namespace evalcalc
