/*
 * Drives the real evaluator window with clicks and key events, once for each build, and checks
 * what reaches the two text fields, the recorded message boxes and the recorded sounds. The
 * fixture opens a fresh window for each test after setting the title and, in the first build, the
 * runtime error box. Input goes either straight into Text1 followed by a click on cmdEval, or
 * through key events that land on whichever widget has the focus, so key tests depend on where the
 * focus was left. An outcome then shows up in txtResult or as a recorded box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "eval_window/TfrmEval.h"
#include "platform/Application.h"
#include "platform/LocaleSettings.h"
#include "platform/MessageBoxes.h"
#include "platform/PlayWave.h"
#include "platform/ProgramFile.h"
#include "platform/ProgramIcons.h"
#include "runtime/Build.h"
#include "runtime/Faults.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/Recorders.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/TableRow.h"
#include "tests/support/WindowTest.h"

namespace evalcalc {
namespace {

using testing::OpenWindow;
using testing::RecordedBox;
using testing::SoundRecorder;

// The icon that eval's start-up gives every window of the program.
const testing::ApplicationSetUp setUp([](Application& application) {
    // A window with no icon of its own reports the application's icon, so this has to be set for
    // the icon checks in WindowDescription to have something to read.
    application.setWindowIcon(EvalIcon());
});

// Worth 10.5: 1+2+3+4 is 10, and the bracket is 1*2*3^2/18 - 1/2 = 18/18 - 0.5 = 0.5. The window
// must open with this same text in Text1, so tests that click without typing expect 10.5.
constexpr char kDefaultText[] = "1+2+3+4+(1*2*3^(3-1)/18-1/2)";
// Compared for equality with the flags of both sounds, so an extra or a dropped flag fails the
// tests.
constexpr std::uint32_t kCallersFlags = SND_FILENAME | SND_NODEFAULT | SND_ASYNC;

// The real window, shown and active on the offscreen platform, with boxes
// and sounds recorded. The program's start-up steps that the window relies
// on are repeated here: the title and, in the first build, the maths box.
class EvalWindowTest : public testing::WindowTestWithParam<Build> {
  protected:
    // A failed assertion here keeps the test body from running, so no test works on a window that
    // is not active.
    void SetUp() override {
        // The cast relies on the test main having created an Application and not a plain
        // QApplication. The title set here is the caption expected on the floating point overflow
        // box.
        static_cast<Application*>(QCoreApplication::instance())->SetTitle("Eval");
        if (GetParam() == Build::First) {
            InstallRuntimeErrorBox();
        }
        // Opened last, so that the title and the error box are already in place when the window is
        // built.
        window = OpenWindow<TfrmEval>(GetParam());
        ASSERT_TRUE(window->isActiveWindow());
    }

    // A real mouse click, so it also moves the focus to the button. Later key presses in the same
    // test therefore go to cmdEval until the focus is set elsewhere.
    void ClickEvaluate() { QTest::mouseClick(window->cmdEval, Qt::LeftButton); }

    // Setting the text directly sends no key events, so the only sound to expect from this helper
    // is that of the button.
    void Evaluate(const QString& text) {
        window->Text1->setText(text);
        ClickEvaluate();
    }

    // A key as the X server delivers it: Qt's key code with the typed text.
    void Press(Qt::Key key, const QString& text = {},
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Sent to the native window and not to a widget, so Qt routes it to the focus widget and
        // handles Tab and button keys as it does for a user. Click means a press followed by a
        // release.
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), key, text, modifiers);
    }

    // Declared before the window so that it is destroyed after it: the recorder is still there
    // while the window closes.
    SoundRecorder sounds;
    std::unique_ptr<TfrmEval> window;
};

// The names become the suffixes First and Second of each test, which makes a failure tell the
// build it belongs to.
INSTANTIATE_TEST_SUITE_P(BothBuilds, EvalWindowTest, ::testing::Values(Build::First, Build::Second),
                         [](const auto& info) {
                             return std::string(info.param == Build::First ? "First" : "Second");
                         });

TEST_P(EvalWindowTest, EvaluateShowsTheOutcomeInTheResultField) {
    // The separator changes only how a fraction is shown: 1/2 gives 0,5 with a comma, while 5+5
    // stays 10. A division by zero leaves the field empty, whereas syntax and bracket errors show
    // a message.
    const struct {
        int line;
        const char* text;
        const char* separator;
        const char* shown;
    } rows[] = {
        ROW(kDefaultText, ".", "10.5"),
        ROW(kDefaultText, ",", "10,5"),
        ROW("5+5", ",", "10"),
        ROW("1/2", ",", "0,5"),
        ROW("1/0", ".", ""),
        ROW("2+", ".", "Error: Wrong syntax!"),
        ROW("(1", ".", "Error: Wrong sign or bracket placement!"),
        ROW("1)", ".", "Error: Wrong bracket placement!"),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(::testing::Message() << row.text << " with separator " << row.separator);
        SetDecimalSeparator(row.separator);
        // Old text in the field makes the empty result of 1/0 meaningful: the field must have been
        // cleared, not merely left alone.
        window->txtResult->setText("typed by the user");
        Evaluate(row.text);
        EXPECT_EQ(window->txtResult->text().toStdString(), row.shown);
        EXPECT_EQ(window->Text1->text().toStdString(), row.text);
        EXPECT_EQ(QApplication::focusWidget(), window->cmdEval);
        // These errors are reported in the result field alone, including the division by zero.
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

// With a font wider than the one the field is laid out for, the longest
// message does not fit: the field shows its start ("Error: ..."), not its end.
TEST_P(EvalWindowTest, TheResultFieldShowsTheStartOfALongText) {
    QFont wide = window->txtResult->font();
    wide.setFamily(QStringLiteral("DejaVu Sans"));
    wide.setPointSize(24);
    window->txtResult->setFont(wide);
    Evaluate("(1");
    // text() returns the whole string however little of it is visible, so it cannot show which end
    // is in view. The cursor checks below do that.
    const QString shown = window->txtResult->text();
    ASSERT_EQ(shown.toStdString(), "Error: Wrong sign or bracket placement!");
    ASSERT_GT(QFontMetrics(wide).horizontalAdvance(shown), window->txtResult->width())
        << "the text must be wider than the field for this test to mean anything";
    EXPECT_EQ(window->txtResult->cursorPosition(), 0);
    // The insertion point at the first character sits at the field's left
    // edge only while the text is scrolled to its start.
    EXPECT_LT(window->txtResult->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 10);
}

TEST_P(EvalWindowTest, PowerOverflowOfEachBuild) {
    // 10^400 lies beyond the largest double, about 1.8*10^308, so the power itself overflows. The
    // first build reports it in a box and goes on with infinity, shown as INF. The second build
    // shows no box and an empty field.
    Evaluate("10^400");
    if (GetParam() == Build::First) {
        // The caption is the program's file name, unlike the box of the sum overflow, which
        // carries the title Eval.
        const std::vector<RecordedBox> expected{
            {ProgramFileName(), "pow: OVERFLOW error", BoxIcon::Error}};
        EXPECT_EQ(boxes.boxes, expected);
        EXPECT_EQ(window->txtResult->text().toStdString(), "INF");
    } else {
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(window->txtResult->text().toStdString(), "");
    }
}

TEST_P(EvalWindowTest, OverflowOfTheOutermostSumReachesTheErrorBox) {
    window->txtResult->setText("before");
    // Each power fits in a double, but the sum 2*10^308 does not, so it is the addition that
    // overflows. The error leaves the evaluation before a result is written, which is why the
    // field still reads "before".
    Evaluate("10^308+10^308");
    const std::vector<RecordedBox> expected{{"Eval", "Floating point overflow.", BoxIcon::Error}};
    EXPECT_EQ(boxes.boxes, expected);
    EXPECT_EQ(window->txtResult->text().toStdString(), "before");
    EXPECT_EQ(window->Text1->text().toStdString(), "10^308+10^308");

    // The error must leave the window usable: the next evaluation works, and since the click left
    // the focus on the button, Enter evaluates again without adding a second box.
    Evaluate("1+1");
    EXPECT_EQ(window->txtResult->text().toStdString(), "2");
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(window->txtResult->text().toStdString(), "2");
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// The error is shown before it can unwind through Qt's click handling, so
// the click ends as usual: whatever else listens to it still hears it.
TEST_P(EvalWindowTest, AnErrorLeavingTheClickHandlerEndsTheClickNormally) {
    int clicksHeardAfterTheHandler = 0;
    // Qt calls slots in the order they were connected, so this one runs after the handler the
    // window connected while it was built. An exception escaping from that handler would skip it
    // and leave the count at 0.
    QObject::connect(window->cmdEval, &QPushButton::clicked, window.get(),
                     [&] { ++clicksHeardAfterTheHandler; });
    Evaluate("10^308+10^308");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(clicksHeardAfterTheHandler, 1);
    // No widget may still hold the mouse once the click is over, or later clicks would go to that
    // widget.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_P(EvalWindowTest, EvaluatePlaysItsSoundBeforeEvaluating) {
    window->txtResult->setText("before");
    QString shownAtSound;
    // Reads the result field at the moment the sound is requested. Finding "before" there and 6
    // afterwards proves the order.
    sounds.onPlay = [&] { shownAtSound = window->txtResult->text(); };
    Evaluate("2*3");
    ASSERT_EQ(sounds.sounds.size(), 1u);
    EXPECT_EQ(sounds.sounds[0].name, SoundPath("Sounds/pff.Wav"));
    EXPECT_EQ(sounds.sounds[0].flags, kCallersFlags);
    EXPECT_EQ(shownAtSound, "before");
    EXPECT_EQ(window->txtResult->text(), "6");
}

TEST_P(EvalWindowTest, EveryCharacterTypedIntoText1PlaysTheKeySound) {
    // Having typed text is not what decides: Delete and Tab carry a character here and must stay
    // silent, while control characters such as those of Ctrl+C, Escape and Enter do sound.
    const struct {
        int line;
        const char* label;
        Qt::Key key;
        const char* text;
        Qt::KeyboardModifiers modifiers;
        int sounds;
    } rows[] = {
        ROW("letter", Qt::Key_A, "a", Qt::NoModifier, 1),
        ROW("digit", Qt::Key_5, "5", Qt::NoModifier, 1),
        ROW("sign", Qt::Key_Plus, "+", Qt::ShiftModifier, 1),
        ROW("Space", Qt::Key_Space, " ", Qt::NoModifier, 1),
        ROW("Backspace", Qt::Key_Backspace, "\b", Qt::NoModifier, 1),
        ROW("Enter", Qt::Key_Return, "\r", Qt::NoModifier, 1),
        ROW("keypad Enter", Qt::Key_Enter, "\r", Qt::KeypadModifier, 1),
        ROW("Escape", Qt::Key_Escape, "\x1b", Qt::NoModifier, 1),
        ROW("Ctrl+C", Qt::Key_C, "\x03", Qt::ControlModifier, 1),
        ROW("Ctrl+V", Qt::Key_V, "\x16", Qt::ControlModifier, 1),
        ROW("Ctrl+X", Qt::Key_X, "\x18", Qt::ControlModifier, 1),
        ROW("Left", Qt::Key_Left, "", Qt::NoModifier, 0),
        ROW("Home", Qt::Key_Home, "", Qt::NoModifier, 0),
        ROW("End", Qt::Key_End, "", Qt::NoModifier, 0),
        ROW("Delete", Qt::Key_Delete, "\x7f", Qt::NoModifier, 0),
        ROW("Shift", Qt::Key_Shift, "", Qt::ShiftModifier, 0),
        ROW("F1", Qt::Key_F1, "", Qt::NoModifier, 0),
        ROW("Tab", Qt::Key_Tab, "\t", Qt::NoModifier, 0),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(row.label);
        // Focus, text and the sound list are reset for each row, because a key may edit the text
        // or move the focus, as Tab does, and the count must cover one key only.
        window->Text1->setFocus();
        window->Text1->setText("1+2");
        window->txtResult->setText("before");
        sounds.sounds.clear();
        Press(row.key, QString::fromLatin1(row.text), row.modifiers);
        ASSERT_EQ(static_cast<int>(sounds.sounds.size()), row.sounds);
        for (const auto& sound : sounds.sounds) {
            EXPECT_EQ(sound.name, SoundPath("Sounds/flip.wav"));
            EXPECT_EQ(sound.flags, kCallersFlags);
        }
        EXPECT_EQ(window->txtResult->text(), "before") << "no key in Text1 evaluates";
    }
}

TEST_P(EvalWindowTest, TypedCharactersStillReachText1) {
    window->Text1->setFocus();
    window->Text1->setText("");
    for (const char c : std::string("12+3")) {
        // Qt's key codes for digits and the plus sign equal their character codes, so the
        // character can serve as the key.
        Press(Qt::Key(QChar(c).unicode()), QString(QChar(c)));
    }
    Press(Qt::Key_Backspace, "\b");
    EXPECT_EQ(window->Text1->text(), "12+");
    // Four typed characters and the Backspace make five sounds.
    EXPECT_EQ(sounds.sounds.size(), 5u);
}

TEST_P(EvalWindowTest, WithoutADeviceNothingIsPlayed) {
    sounds.devices = 0;
    ClickEvaluate();
    window->Text1->setFocus();
    Press(Qt::Key_1, "1");
    Press(Qt::Key_Return, "\r");
    // One query at least for the click and for each of the two keys: the device is looked for each
    // time, not once at the start.
    EXPECT_GE(sounds.deviceQueries, 3);
    EXPECT_TRUE(sounds.sounds.empty());
    // The result comes from the click on the default text. The 1 typed later is not evaluated,
    // because Enter in Text1 does not press the button.
    EXPECT_EQ(window->txtResult->text(), "10.5");
}

TEST_P(EvalWindowTest, FocusStartsOnEvaluateAndEnterOrSpacePressIt) {
    EXPECT_EQ(QApplication::focusWidget(), window->cmdEval);
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(window->txtResult->text(), "10.5");

    window->Text1->setText("2*3");
    Press(Qt::Key_Space, " ");
    EXPECT_EQ(window->txtResult->text(), "6");

    window->Text1->setText("7+1");
    Press(Qt::Key_Return, "\r", Qt::ControlModifier);
    // Had the button been pressed, the field would show 8, the value of the new text 7+1.
    EXPECT_EQ(window->txtResult->text(), "6") << "Ctrl+Enter does not press the button";

    // The focus is on cmdEval at this point, so the third Tab has to wrap round to it.
    const QWidget* tabOrder[] = {window->Text1, window->txtResult, window->cmdEval};
    for (const QWidget* next : tabOrder) {
        Press(Qt::Key_Tab, "\t");
        EXPECT_EQ(QApplication::focusWidget(), next);
    }

    QTest::mouseClick(window->Text1, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), window->Text1);
    ClickEvaluate();
    EXPECT_EQ(QApplication::focusWidget(), window->cmdEval);
    window->Text1->setText("9-1");
    Press(Qt::Key_Enter, "\r", Qt::KeypadModifier);
    EXPECT_EQ(window->txtResult->text(), "8");
}

TEST_P(EvalWindowTest, TextTypedIntoTheResultIsOverwritten) {
    window->txtResult->setFocus();
    for (const char c : std::string("xyz")) {
        // Qt's letter key codes are those of the capitals, hence toUpper for the key, while the
        // text keeps the small letter that is to appear.
        Press(Qt::Key(QChar(c).toUpper().unicode()), QString(QChar(c)));
    }
    EXPECT_EQ(window->txtResult->text(), "xyz");
    EXPECT_TRUE(sounds.sounds.empty()) << "only Text1 has the key sound";
    ClickEvaluate();
    EXPECT_EQ(window->txtResult->text(), "10.5");
}

TEST_P(EvalWindowTest, WindowDescription) {
    EXPECT_EQ(window->windowTitle(), "Expression evaluator");
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    // family() gives the name that was asked for, so this holds even where the font is not
    // installed.
    EXPECT_EQ(window->font().family(), "MS Sans Serif");
    EXPECT_EQ(window->cmdEval->text(), "Evaluate");
    EXPECT_FALSE(window->cmdEval->isDefault());
    EXPECT_EQ(window->Text1->text(), kDefaultText);
    EXPECT_EQ(window->txtResult->text(), "");
    EXPECT_FALSE(window->txtResult->isReadOnly());
    // Sorted by width so that the comparison does not depend on the order in which the icon lists
    // its sizes.
    QList<QSize> iconSizes = window->windowIcon().availableSizes();
    std::sort(iconSizes.begin(), iconSizes.end(),
              [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(iconSizes, (QList<QSize>{QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32),
                                       QSize(48, 48), QSize(64, 64), QSize(128, 128)}));
    for (const QSize size : iconSizes) {
        const QImage picture = window->windowIcon().pixmap(size).toImage();
        EXPECT_EQ(picture.size(), size);
        // An opaque centre pixel tells a drawn picture from a blank one of the right size.
        EXPECT_EQ(qAlpha(picture.pixel(size.width() / 2, size.height() / 2)), 255)
            << "the middle of the " << size.width() << " px icon is drawn";
    }

    // Design units of 120 dpi times 0.8.
    const struct {
        int line;
        const char* name;
        QWidget* control;
        QRect designed;
    } rows[] = {
        ROW("cmdEval", window->cmdEval, QRect(154, 57, 219, 41)),
        ROW("Text1", window->Text1, QRect(8, 8, 511, 40)),
        ROW("txtResult", window->txtResult, QRect(8, 113, 511, 40)),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(row.name);
        const QRect& actual = row.control->geometry();
        // The tolerance of 1 leaves room for rounding to whole pixels: the button's 154 becomes
        // 123.2 and its width of 219 becomes 175.2.
        EXPECT_NEAR(actual.x(), row.designed.x() * 0.8, 1);
        EXPECT_NEAR(actual.y(), row.designed.y() * 0.8, 1);
        EXPECT_NEAR(actual.width(), row.designed.width() * 0.8, 1);
        EXPECT_NEAR(actual.height(), row.designed.height() * 0.8, 1);
    }
    for (QLineEdit* edit : {window->Text1, window->txtResult}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base), QColor(64, 64, 64));
        EXPECT_EQ(edit->palette().color(QPalette::Inactive, QPalette::Text), QColor(0, 192, 0));
        EXPECT_EQ(edit->font().family(), "Arial");
        EXPECT_TRUE(edit->font().bold());
        // QLineEdit stops at 32767 characters unless told otherwise, so the window has to raise
        // the limit for long expressions.
        EXPECT_EQ(edit->maxLength(), INT_MAX);
    }

    const QRect before = window->Text1->geometry();
    window->resize(window->width() + 100, window->height() + 60);
    EXPECT_EQ(window->Text1->geometry(), before) << "controls stay anchored";
}

}  // namespace
}  // namespace evalcalc
