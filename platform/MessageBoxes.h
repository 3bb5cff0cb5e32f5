#pragma once

#include <QPixmap>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/MessageBoxHook.h"

namespace evalcalc {

// Installs the QMessageBox-backed MessageBoxFunction (modal, one OK button
// without a picture, owned by the active window, the icon drawn at the
// screen's resolution: BoxIconPixmap). Application's constructor calls it; tests
// replace it with a recorder through SetMessageBoxFunction. Without a
// QApplication the box is written to standard error instead.
void InstallMessageBoxes();

// The size of a box's icon in logical pixels, as Qt's own pictures had it.
inline constexpr int kBoxIconSize = 32;

// A box's icon drawn from its vector picture for a screen of the given
// device pixel ratio: kBoxIconSize logical pixels, kBoxIconSize times the
// ratio device pixels. Null when it cannot be drawn.
QPixmap BoxIconPixmap(BoxIcon icon, qreal devicePixelRatio);

// The first builds' maths error box: the reporter's text ("sqrt: DOMAIN
// error"), stop icon, the program's file name as caption. Installed as the
// RuntimeErrorReporter.
void InstallRuntimeErrorBox();

// The application's error box: caption ApplicationTitle(), stop icon, text
// WithFullStop(message).
void ShowErrorBox(const std::string& message);

// The run time's last-chance text: "Exception <class> in module <module> at
// <address>." followed by a line break and the message, with a full stop
// added unless the message is empty or already ends with ".".
std::string LastChanceText(const std::string& className, const std::string& moduleName,
                           std::uintptr_t address, const std::string& message);

// Shows the last-chance box ("Application Error", stop icon) for a thrown
// object: its demangled class name, the program file's name as module, and
// its message when it is a std::exception. Where an error arose is not
// recorded on this platform, so the address is 0.
void ShowLastChanceBox(std::exception_ptr error);

}  // namespace evalcalc
