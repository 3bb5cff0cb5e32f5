// The entry of both calculator programs; calculator-b is this file built with
// EVALCALC_SECOND_BUILD.

#include <QApplication>
#include <memory>
#include <optional>

#include "calculator/CalculatorIcon.h"
#include "calculator/TfrmCalcu.h"
#include "platform/Application.h"
#include "platform/MessageBoxes.h"
#include "platform/StartUp.h"
#include "runtime/Build.h"

namespace evalcalc {

namespace {

#ifdef EVALCALC_SECOND_BUILD
constexpr Build kBuild = Build::Second;
#else
constexpr Build kBuild = Build::First;
#endif

// Refers to the main window while it exists.
TfrmCalcu* frmCalcu = nullptr;

// The title stays the default one, made from the program file's name.
int RunCalculator(std::optional<Application>& application, int& argc, char** argv) {
    application.emplace(argc, argv);
    SetProgramBuild(kBuild);
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    QApplication::setWindowIcon(CalculatorIcon());
    if (kBuild == Build::First) {
        InstallRuntimeErrorBox();
    }
    const auto window = std::make_unique<TfrmCalcu>(kBuild);
    frmCalcu = window.get();
    window->show();
    const int exitCode = application->exec();
    frmCalcu = nullptr;
    return exitCode;
}

}  // namespace

}  // namespace evalcalc

int main(int argc, char** argv) {
    using namespace evalcalc;
    // Declared outside the guarded start-up so that its error box can still
    // use the application when the start-up fails.
    std::optional<Application> application;
    const auto startUp = [&] { return RunCalculator(application, argc, argv); };
    return kBuild == Build::First ? RunGuardedStartUp(startUp) : RunWithLastChance(startUp);
}
