#include "programs/EvalStartUp.h"

#include <memory>

#include "platform/ProgramIcons.h"

namespace evalcalc {

TfrmEval* frmEval = nullptr;

int StartEval(std::optional<Application>& app, int& argc, char** argv) {
    app.emplace(argc, argv);
    app->SetTitle("Eval");
    app->setWindowIcon(EvalIcon());
    const auto window = std::make_unique<TfrmEval>();
    frmEval = window.get();
    window->show();
    const int exitCode = app->exec();
    frmEval = nullptr;
    return exitCode;
}

}  // namespace evalcalc
