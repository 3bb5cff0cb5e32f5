#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace evalcalc {

// The application object of every program. Constructing it
// - installs the real message boxes (platform/MessageBoxes.h),
// - reads the user's decimal separator (again on every QEvent::LocaleChange),
// - sets the default title from the program file's name (DefaultTitle).
// Its notify() is the message loop's handler around every event: an error of
// the PlatformError family that escapes an event handler is shown in the
// error box (ShowErrorBox); any other thrown object in the last-chance box
// (ShowLastChanceBox). Either way the program carries on. The windows' own
// handlers run through RunHandler, which does the same before the error
// reaches Qt; notify() catches only what other code lets through.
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

// Runs one of a window's event handlers and shows an error that escapes it
// as notify() would. Qt's widget code is built without exception cleanup: an
// error unwinding through it leaks the events on its stack and leaves the
// event in progress half done (the rest of a click is never delivered).
void RunHandler(const std::function<void()>& handler);

// The title of the running Application; the default title when none runs.
std::string ApplicationTitle();

// A program's title when none is set: the file name cut at its first "." and
// lower case after the first character ("CALC.bin" gives "Calc").
std::string DefaultTitle(const std::string& programFileName);

// Sets the runtime's decimal separator from the user's locale, by the rule
// that eval-cli shares (platform/DecimalSeparator.h).
void ReadDecimalSeparator();

}  // namespace evalcalc
