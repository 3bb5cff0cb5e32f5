#include "platform/Application.h"

#include <QEvent>
#include <QWidget>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "platform/DecimalSeparator.h"
#include "platform/LocaleSettings.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFile.h"
#include "runtime/Faults.h"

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

void ShowEscapedError(std::exception_ptr escaped) {
    try {
        std::rethrow_exception(escaped);
    } catch (const PlatformError& error) {
        ShowErrorBox(error.what());
    } catch (...) {
        ShowLastChanceBox(std::current_exception());
    }
}

// While the application object connects to the display, Qt's messages are
// held back: if the connection fails, Qt would end with a fatal message that
// suggests reinstalling and dump core. A desktop program says in one line
// that it cannot open the display and ends with 1 instead. If the
// connection succeeds, the held messages go out as they would have.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};
QtMessageHandler displayCheckPreviousHandler = nullptr;
std::vector<HeldMessage> heldMessages;

void CannotOpenDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        heldMessages.push_back(
            {type, context.file, context.line, context.function, context.category, message});
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const std::string where = display.isEmpty() ? std::string("(DISPLAY is not set)")
                                                : "\"" + display.toStdString() + "\"";
    // Without /proc the program's file is unknown; the name it was started
    // by still says who speaks.
    std::string program = ProgramFileName();
    if (program.empty()) {
        program = program_invocation_short_name;
    }
    // A platform other than the X server's, named in the environment, is
    // what failed then, not the display ("offscreen:option" names
    // "offscreen").
    const std::string platform = qgetenv("QT_QPA_PLATFORM").toStdString();
    const std::string platformName = platform.substr(0, platform.find(':'));
    const std::string line = !platformName.empty() && platformName != "xcb"
                                 ? program + ": cannot start the window platform \"" +
                                       platformName + "\" named by QT_QPA_PLATFORM\n"
                                 : program + ": cannot open display " + where + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

int& CheckingTheDisplay(int& argc) {
    heldMessages.clear();
    displayCheckPreviousHandler = qInstallMessageHandler(CannotOpenDisplay);
    return argc;
}

void DisplayChecked() {
    qInstallMessageHandler(displayCheckPreviousHandler);
    for (const HeldMessage& held : heldMessages) {
        const QMessageLogContext context(held.file, held.line, held.function, held.category);
        qt_message_output(held.type, context, held.text);
    }
    heldMessages.clear();
}

}  // namespace

Application::Application(int& argc, char** argv)
    : QApplication(CheckingTheDisplay(argc), argv), title(DefaultTitle(ProgramFileName())) {
    DisplayChecked();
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
    } catch (...) {
        ReleaseMouseCapture();
        ShowEscapedError(std::current_exception());
    }
    return false;
}

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowEscapedError(std::current_exception());
    }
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
    SetDecimalSeparator(UserDecimalSeparator());
}

}  // namespace evalcalc
