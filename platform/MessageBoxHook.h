#pragma once

#include <evalcalc/types.hpp>
#include <functional>
#include <string>

namespace evalcalc {

// Every modal message box of the programs goes through this one function, so
// that the windows can show a real box and the tests can record boxes
// instead of blocking. Without an installed function the box is written to
// standard error. Process-wide: the window programs have one user interface
// thread.
using MessageBoxFunction =
    std::function<void(const std::string& caption, const std::string& text, BoxIcon icon)>;

void ShowMessageBox(const std::string& caption, const std::string& text, BoxIcon icon);

// A box without a window to show it in: "caption: text" as one line on
// standard error.
void WriteBoxLine(const std::string& caption, const std::string& text);

// The text of the application's error box for an error's message: a full
// stop is added unless the message is empty or already ends in a character
// up to "." ("Floating point overflow" gives "Floating point overflow.",
// "Done!" stays as it is).
std::string WithFullStop(const std::string& message);

// Installs a new function and returns the one it replaces.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

}  // namespace evalcalc
