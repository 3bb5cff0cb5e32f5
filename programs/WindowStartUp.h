#pragma once

#include <QIcon>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Application.h"

namespace evalcalc {

// What sets one window program apart at start-up.
struct WindowProgram {
    // Empty: the default title, from the program file's name.
    std::string title;
    QIcon icon;
    std::function<std::unique_ptr<QWidget>()> makeMainWindow;
};

// A window program's start-up once the build's own steps are done: the
// application object (into app, so that it outlives a failure and the
// caller's handler can show its box), the title, the version, the icon that
// every window of the program shows, the main window and the message loop.
// Returns the loop's exit code.
int StartWindowProgram(std::optional<Application>& app, int& argc, char** argv,
                       const std::function<WindowProgram()>& program);

}  // namespace evalcalc
