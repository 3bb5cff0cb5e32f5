#include "programs/WindowStartUp.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

#include <QApplication>
#include <QGuiApplication>
#include <thread>

#include "platform/DeferredIconStyle.h"

namespace evalcalc {

namespace {

// Fontconfig reads and parses its whole configuration the first time any
// font is asked for: about 5 ms, the largest single step before a window
// shows. A thread does it while the application object connects to the
// display, and by the time the window asks for its first font it is
// usually done. If it is not (on a machine busy with other work an idle
// thread may not have run at all), Qt's own call loads the configuration
// as it would have without the thread, and fontconfig keeps whichever load
// ends first: the window never waits for the thread. Idle priority,
// because the connection's many round trips to the X server wake the main
// thread again and again, and no wake may queue behind the loader.
void LoadFontConfiguration() {
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    FcInit();
}

}  // namespace

int StartWindowProgram(std::optional<Application>& app, int& argc, char** argv,
                       const std::function<WindowProgram()>& program) {
    const std::jthread fontConfiguration(LoadFontConfiguration);
    app.emplace(argc, argv);
    QApplication::setStyle(new DeferredIconStyle(QApplication::style()));
    // The icon and the window need the application object first.
    const WindowProgram details = program();
    if (!details.title.empty()) {
        app->SetTitle(details.title);
    }
    QGuiApplication::setDesktopFileName(details.desktopEntry);
    QApplication::setApplicationVersion(QStringLiteral(EVALCALC_VERSION));
    app->setWindowIcon(details.icon);
    const std::unique_ptr<QWidget> window = details.makeMainWindow();
    window->show();
    return app->exec();
}

}  // namespace evalcalc
