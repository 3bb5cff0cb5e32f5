#include "programs/WindowStartUp.h"

namespace evalcalc {

int StartWindowProgram(std::optional<Application>& app, int& argc, char** argv,
                       const std::function<WindowProgram()>& program) {
    app.emplace(argc, argv);
    // The icon and the window need the application object first.
    const WindowProgram details = program();
    if (!details.title.empty()) {
        app->SetTitle(details.title);
    }
    QApplication::setApplicationVersion(QStringLiteral(EVALCALC_VERSION));
    app->setWindowIcon(details.icon);
    const std::unique_ptr<QWidget> window = details.makeMainWindow();
    window->show();
    return app->exec();
}

}  // namespace evalcalc
