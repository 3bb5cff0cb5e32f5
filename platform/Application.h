#pragma once

#include <QApplication>
#include <string>

namespace evalcalc {

// The application object of every program. Constructing it
// - installs the real message boxes (platform/MessageBoxes.h),
// - reads the user's decimal separator (again on every QEvent::LocaleChange),
// - sets the default title from the program file's name (DefaultTitle).
// Its notify() is the message loop's handler around every event: an error of
// the PlatformError family that escapes an event handler is shown in the
// error box (ShowErrorBox); any other thrown object in the last-chance box
// (ShowLastChanceBox). Either way the program carries on.
class Application : public QApplication {
    Q_OBJECT
  public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The application's name: the caption of its error boxes. Not Qt's
    // display name, which Qt would append to every window caption.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title; }

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    std::string title;
};

// The title of the running Application; the default title when none runs.
std::string ApplicationTitle();

// A program's title when none is set: the file name cut at its first "." and
// lower case after the first character ("CALC.bin" gives "Calc").
std::string DefaultTitle(const std::string& programFileName);

// Sets the runtime's decimal separator from QLocale::system() ("." when the
// locale gives none).
void ReadDecimalSeparator();

}  // namespace evalcalc
