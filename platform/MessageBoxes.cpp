#include "platform/MessageBoxes.h"

#include <cxxabi.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/Application.h"
#include "platform/ProgramFile.h"
#include "platform/MessageBoxHook.h"
#include "platform/RuntimeErrors.h"

namespace evalcalc {

namespace {

QMessageBox::Icon QtIcon(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Error:
            return QMessageBox::Critical;
        case BoxIcon::Warning:
            return QMessageBox::Warning;
        case BoxIcon::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Room in a title bar beside the caption, in lines of the title font: the
// window's icon and the window manager's buttons with their padding.
constexpr int kTitleBarAllowanceInLines = 8;

// QMessageBox sizes itself by its text alone, while a window manager draws
// the caption in the title bar: a short text under a longer caption
// ("Floating point overflow." under "Operation Aborted") would get a cut
// caption. A spacer across the box's layout makes it as wide as the caption
// needs, at any scale (both widths are in the same logical pixels).
void MakeRoomForCaption(QMessageBox& box) {
    auto* layout = qobject_cast<QGridLayout*>(box.layout());
    if (layout == nullptr) {
        return;
    }
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int width =
        title.horizontalAdvance(box.windowTitle()) + kTitleBarAllowanceInLines * title.height();
    layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                    layout->rowCount(), 0, 1, layout->columnCount());
}

void ShowQtMessageBox(const std::string& caption, const std::string& text, BoxIcon icon) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        WriteBoxLine(caption, text);
        return;
    }
    QMessageBox box(QtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    MakeRoomForCaption(box);
    box.exec();
}

std::string Demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

}  // namespace

void InstallMessageBoxes() {
    SetMessageBoxFunction(ShowQtMessageBox);
}

void InstallRuntimeErrorBox() {
    SetRuntimeErrorReporter(
        [](const std::string& text) { ShowMessageBox(ProgramFileName(), text, BoxIcon::Error); });
}

void ShowErrorBox(const std::string& message) {
    ShowMessageBox(ApplicationTitle(), WithFullStop(message), BoxIcon::Error);
}

std::string LastChanceText(const std::string& className, const std::string& moduleName,
                           std::uintptr_t address, const std::string& message) {
    char addressText[32];
    std::snprintf(addressText, sizeof addressText, "%016llX",
                  static_cast<unsigned long long>(address));
    std::string text =
        "Exception " + className + " in module " + moduleName + " at " + addressText + ".\n";
    text += message;
    if (!message.empty() && message.back() != '.') {
        text += '.';
    }
    return text;
}

void ShowLastChanceBox(std::exception_ptr error) {
    std::string className = "unknown";
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        className = Demangled(typeid(thrown).name());
        message = thrown.what();
    } catch (...) {
        if (const std::type_info* type = abi::__cxa_current_exception_type()) {
            className = Demangled(type->name());
        }
    }
    ShowMessageBox("Application Error", LastChanceText(className, ProgramFileName(), 0, message),
                   BoxIcon::Error);
}

}  // namespace evalcalc
