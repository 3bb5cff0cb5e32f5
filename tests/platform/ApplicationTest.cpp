/*
 * Checks the platform layer inside a running Qt application: errors thrown from event handlers and
 * from start-up, the locale change event, the default title, message boxes and the Enter key on
 * buttons. Where an error should raise a box, a BoxRecorder stands in for the message box
 * function, the test provokes the error, and the recorded boxes are compared with the expected
 * ones. The application object is shared by the tests, so those whose expected caption is the
 * title set it themselves first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/LocaleSettings.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFile.h"
#include "platform/StartUp.h"
#include "runtime/Faults.h"
#include "tests/support/QtUnwindLeaks.h"
#include "tests/support/Recorders.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

using testing::BoxRecorder;
using testing::RecordedBox;

// The cast is unchecked: an Application must already exist as the process's application object
// before a test calls this.
Application& App() {
    return *static_cast<Application*>(QCoreApplication::instance());
}

// Builds the expected text of a last-chance box. The message is passed as the box shows it, final
// full stop included: the error "boom" is expected as "boom.".
std::string LastChanceFor(const std::string& className, const std::string& message) {
    return "Exception " + className + " in module " + ProgramFileName() + " at 0000000000000000." +
           "\n" + message;
}

// An object whose handler throws what the row asks for, once.
class ThrowingObject : public QObject {
  public:
    explicit ThrowingObject(std::function<void()> thrower) : thrower(std::move(thrower)) {}
    int handled = 0;

  protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) {
            return QObject::event(event);
        }
        // Counted before the throw, so the event that fails is included and two events give 2.
        ++handled;
        if (handled == 1) {
            thrower();
        }
        return true;
    }

  private:
    std::function<void()> thrower;
};

// The rows below start at the label; the leading line number is supplied by ROW.
struct EscapingErrorRow {
    int line;
    const char* label;
    std::function<void()> thrower;
    RecordedBox expected;
};

// Platform errors appear under the program's title with their message alone. Anything else thrown
// appears under "Application Error" with its type name, even a plain int, whose message part is
// empty. "Done!" keeps its ending and gets no full stop.
TEST(ApplicationTest, ErrorEscapingAHandlerIsShownAndTheProgramCarriesOn) {
    App().SetTitle("Eval");
    const EscapingErrorRow rows[] = {
        ROW("overflow", [] { throw FloatOverflowError(); },
            {"Eval", "Floating point overflow.", BoxIcon::Error}),
        ROW("message ending in !", [] { throw PlatformError("Done!"); },
            {"Eval", "Done!", BoxIcon::Error}),
        ROW("empty message", [] { throw PlatformError(""); }, {"Eval", "", BoxIcon::Error}),
        ROW("outside the family", [] { throw std::runtime_error("boom"); },
            {"Application Error", LastChanceFor("std::runtime_error", "boom."), BoxIcon::Error}),
        ROW("not an exception class", [] { throw 7; },
            {"Application Error", LastChanceFor("int", ""), BoxIcon::Error}),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(row.label);
        BoxRecorder recorder;
        ThrowingObject target(row.thrower);
        QEvent first(QEvent::User);
        // sendEvent delivers at once, so the throw has to be caught inside this call for the test
        // to go on. The second event does not throw, which is why one box is expected for two
        // events.
        QCoreApplication::sendEvent(&target, &first);
        QEvent second(QEvent::User);
        QCoreApplication::sendEvent(&target, &second);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0], row.expected);
        EXPECT_EQ(target.handled, 2) << "the next event must still be handled";
    }
}

// Grabs the mouse after the normal press handling and then throws, so the button itself never
// gives the grab back.
class GrabbingButton : public QPushButton {
  protected:
    void mousePressEvent(QMouseEvent* event) override {
        QPushButton::mousePressEvent(event);
        grabMouse();
        throw FloatOverflowError();
    }
};

TEST(ApplicationTest, ErrorEscapingAHandlerReleasesTheMouseGrab) {
    BoxRecorder recorder;
    GrabbingButton button;
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    {
        // The scope holds only the press that throws, so the guard is gone before the checks.
        testing::QtUnwindLeaks throughQt;
        QTest::mousePress(&button, Qt::LeftButton);
    }
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(recorder.boxes.size(), 1u);
    QTest::mouseRelease(&button, Qt::LeftButton);
}

// "#" is a marker that no locale is expected to use: if the event did not cause a new reading, it
// would still be there at the end.
TEST(ApplicationTest, LocaleChangeReadsTheDecimalSeparatorAgain) {
    const QString systemPoint = QLocale::system().decimalPoint();
    const std::string expected = systemPoint.isEmpty() ? "." : systemPoint.toStdString();
    SetDecimalSeparator("#");
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&App(), &change);
    EXPECT_EQ(DecimalSeparator(), expected);
}

// The title is the file name without its folder, cut at the first dot: "Eval.tar.gz" gives "Eval",
// while the dot in "/opt/x.y/PROG" belongs to the folder and does not count. A name in capitals
// keeps only its first one, so "PROG" gives "Prog"; "calculator-b" stays as it is.
TEST(ApplicationTest, DefaultTitleFollowsTheProgramFileName) {
    const struct {
        int line;
        const char* file;
        const char* title;
    } rows[] = {
        ROW("CALC", "Calc"),
        ROW("/usr/bin/CALCULATOR.bin", "Calculator"),
        ROW("calculator-b", "calculator-b"),
        ROW("Eval.tar.gz", "Eval"),
        ROW("/opt/x.y/PROG", "Prog"),
        ROW("", ""),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        EXPECT_EQ(DefaultTitle(row.file), row.title) << "file " << row.file;
    }
}

// Each row runs startUp through handler and expects its exit code and boxes; an empty list means
// that no box may appear.
struct StartUpRow {
    int line;
    const char* label;
    std::function<int(const std::function<int()>&)> handler;
    std::function<int()> startUp;
    int exitCode;
    std::vector<RecordedBox> boxes;
};

// The two handlers differ after an error. RunGuardedStartUp still returns 0 and shows the message
// under the title, or an empty text for an error outside the platform family, so "hidden" stays
// out of sight. RunWithLastChance returns 1 and names the exception class; a message such as
// "Stop." does not get a second full stop.
TEST(StartUpTest, ErrorsEscapingTheStartUpReachTheBuildsHandler) {
    App().SetTitle("Eval");
    const StartUpRow rows[] = {
        ROW("first build, normal close", RunGuardedStartUp, [] { return 0; }, 0, {}),
        ROW("first build, platform error", RunGuardedStartUp,
            []() -> int { throw FloatOverflowError(); }, 0,
            {{"Eval", "Floating point overflow.", BoxIcon::Error}}),
        ROW("first build, other error: empty message", RunGuardedStartUp,
            []() -> int { throw std::logic_error("hidden"); }, 0, {{"Eval", "", BoxIcon::Error}}),
        ROW("second build, normal close", RunWithLastChance, [] { return 0; }, 0, {}),
        ROW("second build, platform error", RunWithLastChance,
            []() -> int { throw FloatOverflowError(); }, 1,
            {{"Application Error",
              LastChanceFor("evalcalc::FloatOverflowError", "Floating point overflow."),
              BoxIcon::Error}}),
        ROW("second build, message already ending with a full stop", RunWithLastChance,
            []() -> int { throw std::runtime_error("Stop."); }, 1,
            {{"Application Error", LastChanceFor("std::runtime_error", "Stop."), BoxIcon::Error}}),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(row.label);
        BoxRecorder recorder;
        EXPECT_EQ(row.handler(row.startUp), row.exitCode);
        EXPECT_EQ(recorder.boxes, row.boxes);
    }
}

// The guard has to come before InstallRuntimeErrorBox, or it would save the new reporter instead
// of the old one. The expected caption ties this test to a program file named platform_tests.
TEST(MessageBoxTest, RuntimeErrorBoxIsCaptionedWithTheProgramFile) {
    testing::ReporterGuard keepReporter;
    BoxRecorder recorder;
    InstallRuntimeErrorBox();
    ReportRuntimeError("sqrt", "DOMAIN");
    const std::vector<RecordedBox> expected{
        {"platform_tests", "sqrt: DOMAIN error", BoxIcon::Error}};
    EXPECT_EQ(recorder.boxes, expected);
}

TEST(MessageBoxTest, InstalledBoxIsAModalQMessageBox) {
    const struct {
        int line;
        BoxIcon icon;
        QMessageBox::Icon shown;
    } rows[] = {ROW(BoxIcon::Error, QMessageBox::Critical),
                ROW(BoxIcon::Warning, QMessageBox::Warning),
                ROW(BoxIcon::Information, QMessageBox::Information)};
    for (const auto& row : rows) {
        TRACE_ROW(row);
        InstallMessageBoxes();
        QString caption, text;
        // These starting values match no row, so the checks below fail if the timer callback never
        // ran.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        // The box is modal: look at it from inside its own loop, then close it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            box->button(QMessageBox::Ok)->click();
        });
        // Blocks until the callback clicks OK, so the timer must be set beforehand, and the locals
        // it captures by reference are still alive when it runs.
        ShowMessageBox("Eval", "Floating point overflow.", row.icon);
        EXPECT_EQ(caption, "Eval");
        EXPECT_EQ(text, "Floating point overflow.");
        EXPECT_EQ(icon, row.shown);
        EXPECT_EQ(buttons, 1);
    }
}

// The keypad row carries KeypadModifier and must still click, so a test for "no modifiers at all"
// would be too strict. Space is the push button's own key and must keep working beside Enter.
TEST(ButtonsTest, EnterPressesTheFocusedButtonOnlyWithoutShiftCtrlAlt) {
    const struct {
        int line;
        const char* label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    } rows[] = {
        ROW("Return", Qt::Key_Return, Qt::NoModifier, 1),
        ROW("keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1),
        ROW("Space", Qt::Key_Space, Qt::NoModifier, 1),
        ROW("Shift+Return", Qt::Key_Return, Qt::ShiftModifier, 0),
        ROW("Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, 0),
        ROW("Alt+Return", Qt::Key_Return, Qt::AltModifier, 0),
        ROW("a letter", Qt::Key_A, Qt::NoModifier, 0),
    };
    QPushButton button("Evaluate");
    PressOnEnter(&button);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.show();
    button.activateWindow();
    // Keyboard focus needs an active window; without this wait the keys could miss the button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&button));
    button.setFocus();
    for (const auto& row : rows) {
        TRACE_ROW(row);
        clicks = 0;
        // The key goes to the window, not straight to the button, so it arrives through the focus
        // as a typed key would.
        QTest::keyClick(button.windowHandle(), row.key, row.modifiers);
        EXPECT_EQ(clicks, row.clicks) << row.label;
    }
}

}  // namespace
}  // namespace evalcalc
