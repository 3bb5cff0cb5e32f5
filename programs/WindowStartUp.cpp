#include "programs/WindowStartUp.h"

#include <QApplication>
#include <QGuiApplication>

#include "platform/DeferredIconStyle.h"

namespace evalcalc {

int StartWindowProgram(std::optional<Application>& app, int& argc, char** argv,
                       const std::function<WindowProgram()>& program) {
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
