#include "platform/MessageBoxes.h"

#include <cxxabi.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <typeinfo>

#include "platform/Application.h"
#include "platform/ProgramFile.h"
#include "runtime/RuntimeErrors.h"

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

void ShowQtMessageBox(const std::string& caption, const std::string& text, BoxIcon icon) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::cerr << caption << ": " << text << '\n';
        return;
    }
    QMessageBox box(QtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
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
