// What a program's designed window alone costs at start: the evaluator's or
// the calculator's form (its widgets, fonts and sizes) set up from its
// description, with no engine, sound, icon, style or handlers. The start-up
// benchmark shows it between the minimal window and the programs, so that
// what the form costs and what the rest of the program costs read apart.
//   form_window eval|calculator

#include <QApplication>
#include <QMainWindow>
#include <QWidget>
#include <cstring>
#include <memory>

#include "ui_TfrmCalcu.h"
#include "ui_TfrmEval.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::unique_ptr<QWidget> window;
    if (argc > 1 && std::strcmp(argv[1], "calculator") == 0) {
        auto mainWindow = std::make_unique<QMainWindow>();
        Ui::TfrmCalcu form;
        form.setupUi(mainWindow.get());
        window = std::move(mainWindow);
    } else {
        window = std::make_unique<QWidget>();
        Ui::TfrmEval form;
        form.setupUi(window.get());
    }
    window->show();
    return application.exec();
}
