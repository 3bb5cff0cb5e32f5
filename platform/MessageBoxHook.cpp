#include "platform/MessageBoxHook.h"

#include <cstdio>
#include <utility>

namespace evalcalc {

namespace {
MessageBoxFunction& Installed() {
    static MessageBoxFunction function;
    return function;
}
}  // namespace

void ShowMessageBox(const std::string& caption, const std::string& text, BoxIcon icon) {
    if (Installed()) {
        Installed()(caption, text, icon);
        return;
    }
    WriteBoxLine(caption, text);
}

// Through C's stdio rather than iostreams: iostreams' set-up when the
// library loads costs every window program's start, for a line that a
// window program never writes.
void WriteBoxLine(const std::string& caption, const std::string& text) {
    const std::string line = caption + ": " + text + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string WithFullStop(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + '.';
    }
    return message;
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function) {
    return std::exchange(Installed(), std::move(function));
}

}  // namespace evalcalc
