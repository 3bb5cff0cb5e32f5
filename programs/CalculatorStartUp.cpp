#include "programs/CalculatorStartUp.h"

#include <memory>

#include "platform/ProgramIcons.h"
#include "runtime/Build.h"

namespace evalcalc {

TfrmCalcu* frmCalcu = nullptr;

int StartCalculator(std::optional<Application>& app, int& argc, char** argv) {
    app.emplace(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    app->setWindowIcon(CalculatorIcon());
    const auto window = std::make_unique<TfrmCalcu>(ProgramBuild());
    frmCalcu = window.get();
    window->show();
    const int exitCode = app->exec();
    frmCalcu = nullptr;
    return exitCode;
}

}  // namespace evalcalc
