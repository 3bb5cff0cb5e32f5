#include "platform/Application.h"

#include <QEvent>
#include <QLocale>
#include <QWidget>
#include <cctype>

#include "platform/MessageBoxes.h"
#include "platform/ProgramFile.h"
#include "runtime/Faults.h"
#include "runtime/LocaleSettings.h"

namespace evalcalc {

namespace {

Application* runningApplication = nullptr;

// A handler that threw while the mouse was grabbed (a button held down) must
// not leave the grab behind: the box and the window need the mouse again.
void ReleaseMouseCapture() {
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
}

}  // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv), title(DefaultTitle(ProgramFileName())) {
    runningApplication = this;
    InstallMessageBoxes();
    ReadDecimalSeparator();
}

Application::~Application() {
    if (runningApplication == this) {
        runningApplication = nullptr;
    }
}

void Application::SetTitle(const std::string& newTitle) {
    title = newTitle;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        ReadDecimalSeparator();
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const PlatformError& error) {
        ReleaseMouseCapture();
        ShowErrorBox(error.what());
    } catch (...) {
        ReleaseMouseCapture();
        ShowLastChanceBox(std::current_exception());
    }
    return false;
}

std::string ApplicationTitle() {
    return runningApplication != nullptr ? runningApplication->Title()
                                         : DefaultTitle(ProgramFileName());
}

std::string DefaultTitle(const std::string& programFileName) {
    std::string title = programFileName.substr(programFileName.find_last_of('/') + 1);
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i) {
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    }
    return title;
}

void ReadDecimalSeparator() {
    SetDecimalSeparator(QLocale::system().decimalPoint().toStdString());
}

}  // namespace evalcalc
