// The calculator window driven offscreen with clicks and keys, in both
// builds; each row gives the steps (see CalculatorDriver.h) and what the user
// then sees. Boxes are written "caption|text"; {file} stands for the program
// file's name, the caption of the maths run time's box.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <string>
#include <vector>

#include "platform/LocaleSettings.h"
#include "platform/MessageBoxHook.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramFile.h"
#include "runtime/Faults.h"
#include "tests/calculator/CalculatorDriver.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/Recorders.h"
#include "tests/support/TableRow.h"
#include "tests/support/WindowTest.h"

namespace evalcalc::testing {
namespace {

// The title that the program "calculator" gets from its file name, and the
// maths run time's error boxes, as in the program.
const ApplicationSetUp setUp([](Application& application) {
    // The rows compare box captions, such as "Calculator|Floating point overflow.", and one test
    // compares the window title, so both depend on this exact text.
    application.SetTitle("Calculator");
    InstallRuntimeErrorBox();
});

// One case: the steps and what the window shows after them. The members stand in the order of the
// ROW arguments, so a row that gives only steps and display expects an empty indicator, the focus
// on "=" and no box.
struct Row {
    // Not among the arguments written in the tables, which begin with the steps; ROW puts it in
    // front.
    int line;
    std::string steps;
    std::string display;
    std::string indicator = "";
    // Rows that end in a digit, an operator or "=" expect the focus back on "=". The function and
    // memory buttons keep the focus, so rows ending in one of them name it.
    std::string focus = "=";
    // Compared as a whole list, so the order and the number of boxes count, and an unexpected box
    // fails a row that names none.
    std::vector<std::string> boxes = {};
    std::string label = "";
};

// Rows that start from a given clipboard text.
struct PasteRow {
    // Set before the window is built, so the steps find it there from the start.
    std::string clipboard;
    Row row;
};

// Rows that check what the clipboard holds after the steps.
struct CopyRow {
    int line;
    std::string steps;
    // The clipboard text after the steps; the display is not compared in these rows.
    std::string copied;
};

const std::string kOverflowBox = "Operation Aborted|Floating point overflow.";
// With no second number entered, "=" takes the shown value for both operands, so each one squares
// it: 9, 81, 6561 and so on. The eighth gives 9 to the power 256, about 1.93E244. The ninth would
// give about 3.7E488, past the largest double (about 1.8E308), and brings up kOverflowBox.
const std::string kNinthSquaring = "9 * = = = = = = = = =";

// Builds numbers too long to write out: Repeated("1", '0', 308) is 1E308, and Repeated("0.", '0',
// 319) + "1" is 1E-320. A count of 0 gives `first` alone.
std::string Repeated(std::string_view first, char next, std::size_t count) {
    return std::string(first) + std::string(count, next);
}

// Digit entry, the decimal point, Back, C and CE.
const std::vector<Row> kEntryRows = {
    ROW("", "0"),
    ROW("1 2 3", "123"),
    ROW("0", "0"),
    ROW("0 0 7", "7"),
    ROW(".", "0."),
    ROW(". .", "0."),
    ROW(". 0 0 5", "0.005"),
    ROW(". 5 3", "0.53"),
    ROW("2 + 3 = .", "0."),
    ROW("2 + 3 = 7", "7"),
    ROW("1 2 3 Back", "12"),
    ROW("5 Back", "0"),
    ROW("5 +/- Back", "-"),
    ROW("type:a Back", ""),
    ROW("2 + 3 = Back", "5", "", "Back", {}, "Back after a result changes nothing, focus stays"),
    ROW("2 + 3 C 4 =", "4", "", "=", {}, "C keeps the pending +"),
    ROW("2 + 3 CE 4 =", "6"),
    ROW("5 MS C", "0", "M"),
    ROW("type:" + Repeated("", '7', 40), Repeated("", '7', 40), "", "=", {}, "no length limit"),
    ROW("@display type:5", "0", "", "display", {}, "the display is read-only"),
};

// Operators, "=", functions and memory.
const std::vector<Row> kOperationRows = {
    ROW("2 + 3 =", "5"),
    ROW("2 + 3 = =", "10"),
    ROW("2 + 3 = = =", "20"),
    ROW("2 + 3 + 4 =", "7", "", "=", {}, "no chaining"),
    ROW("2 * 3 = =", "36"),
    ROW("8 - 2 =", "6"),
    ROW("8 - 2 = =", "0"),
    ROW("9 / 0 =", "0"),
    ROW("5 =", "0"),
    ROW("2 + =", "4"),
    ROW("1 / 3 =", "0.333333333333333"),
    ROW("9 * = = = = = = = =", "1.9323349832289E244", "", "=", {},
        "each = squares the shown value"),
    ROW(kNinthSquaring, "Error", "", "=", {kOverflowBox}),
    ROW(kNinthSquaring + " 5", "5", "", "=", {kOverflowBox}),
    ROW(kNinthSquaring + " =", "0", "", "=", {kOverflowBox},
        "= after Error repeats *, Error reads 0"),
    ROW("8 + 2 %", "0.02", "", "%"),
    ROW("8 + 2 % =", "8.02"),
    ROW("1/X", "0", "", "1/X"),
    ROW("4 1/X", "0.25", "", "1/X"),
    ROW("4 1/X 5", "0.255"),
    ROW("1 6 Sqrt", "4", "", "Sqrt"),
    ROW("2 Sqrt", "1.4142135623731", "", "Sqrt"),
    ROW("Sqrt", "0", "", "Sqrt", {}, "chosen: Sqrt of 0 shows 0"),
    ROW("5 +/-", "-5", "", "+/-"),
    ROW("5 +/- 3", "-53"),
    ROW("+/-", "0", "", "+/-"),
    ROW("5 MS", "5", "M", "MS"),
    ROW("5 MS CE 3 M+", "3", "M", "M+"),
    ROW("5 MS CE 3 M+ MR", "8", "M", "MR"),
    ROW("5 MS CE 3 M+ MR MC", "8", "", "MC"),
    ROW("5 MS MC MR", "0", "", "MR"),
    ROW("5 MS 3", "53", "M"),
    ROW("MS", "0", "", "MS"),
    ROW("M+", "0", "", "M+"),
    ROW("5 MS C 2 + MS", "2", "", "MS", {}, "MS right after an operator clears the memory"),
    ROW("5 MS C 2 + MS MR", "0", "", "MR"),
    ROW(". M+", "0.", "M", "M+"),
    ROW(". M+ MR", "0", "M", "MR"),
    ROW("2 MS CE MR 3", "23", "M", "=", {}, "MR leaves NewNumber false"),
    ROW("5 MS + MR 3", "3", "M", "=", {}, "MR leaves NewNumber true"),
    ROW("type:a MS", "", "M", "MS", {"Calculator|'' is not a valid floating point value."}),
    ROW("5 +/- Back MS", "-", "M", "MS", {"Calculator|'-' is not a valid floating point value."}),
    ROW("5 MS C 9 * 9 = = = = = = = = = MS MR", "5", "M", "MR",
        {kOverflowBox, "Calculator|'Error' is not a valid floating point value."}),
};

// Typed keys, with the focus on "=" unless a step moves it.
const std::vector<Row> kKeyboardRows = {
    ROW("type:12+3=", "15"),
    ROW("type:8-2=", "6"),
    ROW("type:9/4=", "2.25"),
    ROW("type:1.5*4=", "6"),
    ROW("type:2+3=.", "0."),
    ROW("type:007", "7"),
    ROW("type:0.05", "0.05"),
    ROW("type:+", ""),
    ROW("type:+5", "5"),
    ROW("type:+5=", "5"),
    ROW("type:a", ""),
    ROW("type:12a", "12"),
    ROW("type:12\b", "1"),
    ROW("type:\b", ""),
    ROW("<Backspace>", ""),
    ROW("type:12+3=\b", "15", "", "Back"),
    ROW("type:12+3=\b45", "15", "", "Back", {}, "keys are ignored while Back has the focus"),
    ROW("type:12+3=\b = type:7", "7"),
    ROW("type:2+3 <Enter>", "5"),
    ROW("type:2+3 <Enter> <Enter>", "10"),
    ROW("type:2+3 <Space>", "5"),
    ROW("<Escape>", ""),
    ROW("type:7 <Escape>", "7"),
    ROW("<Tab>", "0", "", "0"),
    ROW("<Tab> type:5", "0", "", "0"),
    ROW("<Ctrl+V>", "", "", "=", {}, "Ctrl+V on = is an ignored character"),
    ROW("type:7 text:ıĽ", "7", "", "=", {}, "mended: characters without an 8-bit code are ignored"),
    ROW("type:9*=========", "Error", "", "=", {kOverflowBox}),
};

// Pasted text works like typed keys, operators included: "-5" after a 7 subtracts, so the display
// shows 5 and "=" then gives 2. Spaces, tabs, line breaks and the comma are dropped, which makes
// "1,5" read 15. In the row with 1E308, M+ would make the memory 2E308, past the range of a
// double, so the box appears and MR still gives 1E308. The last row's 1E-320 is held as a double
// with few digits left, hence a reciprocal of 1.00001113294126E320 and not 1E320.
const std::vector<PasteRow> kPasteRows = {
    {" 1 2 3 ", ROW("<Ctrl+P>", "123")},
    {"2*3=", ROW("<Ctrl+P>", "6")},
    {"1,5", ROW("<Ctrl+P>", "15")},
    {"-5", ROW("7 <Ctrl+P>", "5")},
    {"-5", ROW("7 <Ctrl+P> =", "2")},
    {"1\t2\n3", ROW("<Ctrl+P>", "123")},
    {"12\b", ROW("<Ctrl+P>", "1")},
    {"2+3=\b4", ROW("<Ctrl+P>", "4", "", "=", {}, "paste goes on whatever has the focus")},
    {"", ROW("<Ctrl+P>", "0")},
    {"42", ROW("@display <V>", "42")},
    {"42", ROW("@display <Ctrl+V>", "42")},
    {"42", ROW("@display <Ctrl+P>", "42")},
    {"42", ROW("MC <Ctrl+P>", "42")},
    {"42", ROW("2 + 3 = <Backspace> <Ctrl+P>", "42")},
    {"42", ROW("<Ctrl+V>", "")},
    {"42", ROW("@display <Escape>", "0", "", "display")},
    {"7ıĽ",
     ROW("<Ctrl+P>", "7", "", "=", {}, "mended: characters without an 8-bit code are ignored")},
    {"9*=========5", ROW("<Ctrl+P>", "5", "", "=", {kOverflowBox}, "paste goes on after the box")},
    {Repeated("", '3', 100), ROW("<Ctrl+P>", Repeated("", '3', 100))},
    {Repeated("1", '0', 308),
     ROW("<Ctrl+P> MS M+ MR", "1E308", "M", "MR", {"Calculator|Floating point overflow."})},
    {Repeated("0.", '0', 319) + "1",
     ROW("<Ctrl+P> 1/X", "1.00001113294126E320", "", "1/X", {}, "1/X keeps the 80-bit result")},
};

// The display is copied as it stands, "Error" and the empty text included, and it makes no
// difference whether "=", MS or the display has the focus.
const std::vector<CopyRow> kCopyRows = {
    ROW("1 2 3 <Ctrl+C>", "123"),       ROW(kNinthSquaring + " <Ctrl+C>", "Error"),
    ROW("type:a <Ctrl+C>", ""),         ROW("1 2 3 @display <Ctrl+C>", "123"),
    ROW("1 / 4 = MS <Ctrl+C>", "0.25"),
};

// With "," as the locale decimal separator. The calculator reads back the
// results it writes and the "." its button types (mended), and the locale
// separator counts as a decimal point in its display tests (mended).
const std::vector<PasteRow> kCommaRows = {
    {"", ROW("1 / 2 =", "0,5")},
    {"", ROW("1 / 2 = =", "1", "", "=", {}, "mended: 0,5 reads back as 0.5")},
    {"", ROW("1 / 2 = +/-", "-0,5", "", "+/-")},
    {"", ROW(". 5 + 1 =", "1,5")},
    {"", ROW("1 / 2 = MS MR", "0,5", "M", "MR")},
    {"", ROW(". 5 MS MR", "0,5", "M", "MR")},
    {"", ROW("1 / 2 = M+ M+ MR", "1", "M", "MR")},
    {"", ROW("2 1/X 5", "0,55")},
    {"", ROW("2 1/X .", "0,5", "", "=", {}, "mended: a shown 0,5 has its decimal point")},
    {"5", ROW("2 1/X <Ctrl+P>", "0,55", "", "=", {},
              "mended: a pasted digit keeps the decimal point of 0,5")},
    {".5", ROW("2 1/X <Ctrl+P>", "0,55")},
    {"", ROW("1 0 % Sqrt", "0,316227766016838", "", "Sqrt")},
};

// The first build's maths run time reports a negative square root in its own
// box and goes on with not-a-number; the second build faults.
const std::vector<Row> kFirstBuildRows = {
    ROW("5 +/- Sqrt", "NAN", "", "Sqrt", {"{file}|sqrt: DOMAIN error"}),
};
// The box carries the application's title here, not the program file's name as in the first build,
// and the display keeps the -5 that Sqrt was pressed on.
const std::vector<Row> kSecondBuildRows = {
    ROW("5 +/- Sqrt", "-5", "", "Sqrt", {"Calculator|Invalid floating point operation."}),
};

// Runs the table rows. `boxes` comes from the base class and records the message boxes shown
// during a test; it keeps growing until a test clears it.
class CalculatorWindowTest : public WindowTest {
  protected:
    // Runs one row in a window of its own, which is destroyed at the end of the call, so no
    // pending operator or memory value reaches the next row. The checks are all EXPECT, so one
    // wrong value does not hide the others or stop the rows after it.
    void Check(const Row& row, Build build, const std::string& clipboard = "") {
        TRACE_ROW(row);
        SCOPED_TRACE(std::string(BuildName(build)) + " steps [" + row.steps + "] " + row.label);
        // Many rows run inside one test, so the boxes of the row before would otherwise be counted
        // again.
        boxes.boxes.clear();
        // Done for rows without a clipboard text too: the empty default wipes what an earlier row
        // or test left there.
        QGuiApplication::clipboard()->setText(QString::fromStdString(clipboard));
        CalculatorDriver calculator(build);
        calculator.Perform(row.steps);
        EXPECT_EQ(calculator.Display(), row.display);
        EXPECT_EQ(calculator.Indicator(), row.indicator);
        EXPECT_EQ(calculator.Focus(), row.focus);
        EXPECT_EQ(Boxes(), Expanded(row.boxes));
    }

    // For rows on which the two builds agree. A row whose outcome depends on the build belongs in
    // a table for that build, as with kFirstBuildRows and kSecondBuildRows.
    void CheckBothBuilds(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            Check(row, Build::First);
            Check(row, Build::Second);
        }
    }

    void CheckBothBuilds(const std::vector<PasteRow>& rows) {
        for (const PasteRow& paste : rows) {
            // Check's own trace gives just the steps, and many paste rows share the same
            // "<Ctrl+P>", so the clipboard text is needed to tell them apart.
            SCOPED_TRACE("clipboard [" + paste.clipboard + "]");
            Check(paste.row, Build::First, paste.clipboard);
            Check(paste.row, Build::Second, paste.clipboard);
        }
    }

    // Takes its argument by value, so the tables keep their {file} marks and can be used again for
    // another build or test.
    static std::vector<std::string> Expanded(std::vector<std::string> expected) {
        for (std::string& box : expected) {
            // Replaces the first mark in a box; 6 is the length of "{file}". "{file}|sqrt: DOMAIN
            // error" becomes the program file's name, then "|sqrt: DOMAIN error", and a box
            // without the mark stays as it is.
            if (const std::size_t at = box.find("{file}"); at != std::string::npos) {
                box.replace(at, 6, ProgramFileName());
            }
        }
        return expected;
    }

    // The boxes shown so far as "caption|text"; every one is an error box.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> shown;
        for (const RecordedBox& box : boxes.boxes) {
            shown.push_back(box.caption + "|" + box.text);
            // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function
            // with a result cannot do. The text goes along as the message, to show which box had
            // the wrong icon.
            EXPECT_EQ(box.icon, BoxIcon::Error) << shown.back();
        }
        return shown;
    }
};

TEST_F(CalculatorWindowTest, NumberEntry) {
    CheckBothBuilds(kEntryRows);
}

// Some results look odd but are what the rows require. In "2 + 3 + 4 =" the second + drops the 2
// and keeps the 3, so the answer is 7. "5 =" gives 0, as no operator was chosen. "8 + 2 %" turns
// the 2 into 0.02, and "=" then adds it to the 8 for 8.02.
TEST_F(CalculatorWindowTest, Operations) {
    CheckBothBuilds(kOperationRows);
}

TEST_F(CalculatorWindowTest, Keyboard) {
    CheckBothBuilds(kKeyboardRows);
}

TEST_F(CalculatorWindowTest, Paste) {
    CheckBothBuilds(kPasteRows);
}

// One window for many cases: after StartOver every row ends as it does in a
// new window, whatever the window went through before.
TEST_F(CalculatorWindowTest, StartOverIsANewWindow) {
    for (Build build : {Build::First, Build::Second}) {
        // Built outside the row loops, unlike in Check: this one window goes through both tables,
        // so anything that StartOver leaves behind can show up in a later row.
        CalculatorDriver calculator(build);
        for (const auto* rows : {&kEntryRows, &kOperationRows}) {
            for (const Row& row : *rows) {
                TRACE_ROW(row);
                SCOPED_TRACE(std::string(BuildName(build)) + " steps [" + row.steps + "]");
                // Leaves as much behind as it can: 8 in the memory with its "M", an operator and
                // operands already used, and a result on the display. The row before may also have
                // left the focus on another button or "Error" on the display.
                calculator.Perform("9 + 8 MS 7 * type:1/0=");
                calculator.Window().StartOver();
                // Checked before the row's steps run, so a failure here points at StartOver and
                // not at the row.
                EXPECT_EQ(calculator.Display(), "0");
                EXPECT_EQ(calculator.Indicator(), "");
                EXPECT_EQ(calculator.Focus(), "=");
                // Drops the boxes of the row before and any from the steps above, so that only
                // this row's own are compared below.
                boxes.boxes.clear();
                calculator.Perform(row.steps);
                EXPECT_EQ(calculator.Display(), row.display);
                EXPECT_EQ(calculator.Indicator(), row.indicator);
                EXPECT_EQ(calculator.Focus(), row.focus);
                EXPECT_EQ(Boxes(), Expanded(row.boxes));
            }
        }
    }
}

TEST_F(CalculatorWindowTest, Copy) {
    for (const CopyRow& row : kCopyRows) {
        TRACE_ROW(row);
        for (Build build : {Build::First, Build::Second}) {
            SCOPED_TRACE(std::string(BuildName(build)) + " steps [" + row.steps + "]");
            // A text that no row expects, so a copy that does nothing is noticed. This matters
            // most for "type:a <Ctrl+C>", where the display is empty and the clipboard must end up
            // empty too.
            QGuiApplication::clipboard()->setText("stale");
            CalculatorDriver calculator(build);
            calculator.Perform(row.steps);
            EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), row.copied);
        }
    }
}

TEST_F(CalculatorWindowTest, CommaLocaleReadsBackWhatItShows) {
    // Set before Check builds its windows. From here on 1 / 2 shows as "0,5", and the rows test
    // that such a text is read back as a number: a second "=" adds nothing odd but divides 0,5 by
    // itself and shows 1.
    SetDecimalSeparator(",");
    CheckBothBuilds(kCommaRows);
}

// The same steps with one table for each build, because the display, the box caption and the box
// text all differ.
TEST_F(CalculatorWindowTest, NegativeSquareRootDiffersByBuild) {
    for (const Row& row : kFirstBuildRows) {
        Check(row, Build::First);
    }
    for (const Row& row : kSecondBuildRows) {
        Check(row, Build::Second);
    }
}

// Typed characters press their buttons through a table of their own: what a
// button's caption says plays no part.
TEST_F(CalculatorWindowTest, TypedKeysDoNotReadTheCaptions) {
    for (const Build build : {Build::First, Build::Second}) {
        SCOPED_TRACE(BuildName(build));
        CalculatorDriver calculator(build);
        // The buttons behind the characters typed below, and the point: operator_0 to operator_3
        // are "/", "+", "-" and "*". The "=" button keeps its caption.
        for (const char* name : {"operator_0", "operator_1", "operator_2", "operator_3", "numero_2",
                                 "numero_3", "cmdDot"}) {
            // With "?" on the buttons, a search by caption would find neither the digits nor the
            // operators. The same goes for the driver's click steps, which is why the steps below
            // are all of the type: kind.
            calculator.Window().findChild<QPushButton*>(name)->setText("?");
        }
        // Each calculation goes on from the result before it, so all four operators are tried in
        // one window: 2 + 3 is 5, times 2 is 10, minus 3 is 7, divided by 2 is 3.5.
        calculator.Perform("type:2+3=");
        EXPECT_EQ(calculator.Display(), "5");
        calculator.Perform("type:*2=");
        EXPECT_EQ(calculator.Display(), "10");
        calculator.Perform("type:-3=");
        EXPECT_EQ(calculator.Display(), "7");
        calculator.Perform("type:/2=");
        EXPECT_EQ(calculator.Display(), "3.5");
    }
}

// The fault is shown before it can unwind through Qt's click handling, so the
// click ends as usual: whatever else listens to it still hears it.
TEST_F(CalculatorWindowTest, AFaultLeavingAHandlerEndsTheClickNormally) {
    // The second build, because there the square root of -5 is a fault; the first build shows a
    // box of its own and carries on with NAN.
    CalculatorDriver calculator(Build::Second);
    int clicksHeardAfterTheHandler = 0;
    // Qt calls slots in the order they were connected. This one is connected when the window is
    // already built, so it comes after the slots connected during construction and is reached only
    // if the click signal runs to its end.
    QObject::connect(calculator.Window().findChild<QPushButton*>("cmdFunction_3"),
                     &QPushButton::clicked, &calculator.Window(),
                     [&] { ++clicksHeardAfterTheHandler; });
    calculator.Perform("5 +/- Sqrt");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Calculator|Invalid floating point operation."});
    EXPECT_EQ(clicksHeardAfterTheHandler, 1);
    // A click broken off halfway could leave a widget holding the mouse, and later clicks would
    // then go to it.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// --- The window's description ----------------------------------------------

struct Placement {
    // Filled in by ROW, as in Row, so TRACE_ROW can use it here too.
    int line;
    const char* name;
    // The text shown in a new window, whatever the kind of control: the display starts with "0"
    // and the memory label is empty.
    const char* caption;
    int x, y, width, height;  // design units, 120 pixels per inch
};

// The numbers in the names do not follow the positions. CE is cmdCancel_2 but stands to the left
// of C, cmdCancel_1, and the memory column runs MC, MR, MS, M+ from top to bottom with the numbers
// 0, 3, 2, 1.
const Placement kPlacements[] = {
    ROW("txtDisplay", "0", 8, 8, 236, 24),         ROW("lblMem", "", 8, 40, 33, 33),
    ROW("cmdCancel_0", "Back", 49, 40, 66, 33),    ROW("cmdCancel_2", "CE", 121, 40, 58, 33),
    ROW("cmdCancel_1", "C", 186, 40, 58, 33),      ROW("cmdMemory_0", "MC", 8, 81, 33, 33),
    ROW("numero_7", "7", 49, 81, 33, 33),          ROW("numero_8", "8", 89, 81, 33, 33),
    ROW("numero_9", "9", 129, 81, 33, 33),         ROW("operator_0", "/", 170, 81, 33, 33),
    ROW("cmdFunction_3", "Sqrt", 210, 81, 33, 33), ROW("cmdMemory_3", "MR", 8, 121, 33, 33),
    ROW("numero_4", "4", 49, 121, 33, 33),         ROW("numero_5", "5", 89, 121, 33, 33),
    ROW("numero_6", "6", 129, 121, 33, 33),        ROW("operator_3", "*", 170, 121, 33, 33),
    ROW("cmdFunction_2", "%", 210, 121, 33, 33),   ROW("cmdMemory_2", "MS", 8, 162, 33, 33),
    ROW("numero_1", "1", 49, 162, 33, 33),         ROW("numero_2", "2", 89, 162, 33, 33),
    ROW("numero_3", "3", 129, 162, 33, 33),        ROW("operator_2", "-", 170, 162, 33, 33),
    ROW("cmdFunction_1", "1/X", 210, 162, 33, 33), ROW("cmdMemory_1", "M+", 8, 202, 33, 33),
    ROW("numero_0", "0", 49, 202, 33, 33),         ROW("cmdDot", ".", 89, 202, 33, 33),
    ROW("cmdFunction_0", "+/-", 129, 202, 33, 33), ROW("operator_1", "+", 170, 202, 33, 33),
    ROW("cmdEqual", "=", 210, 202, 33, 33),
};

// At 96 pixels per inch a design unit is 96 / 120 = 0.8 pixel. The product is seldom whole, so a
// difference of up to one pixel passes, whichever way the layout rounds: 33 units are 26.4 pixels,
// and both 26 and 27 are accepted.
bool Near(int actual, int designUnits) {
    return std::abs(actual - designUnits * 0.8) <= 1;
}

TEST_F(CalculatorWindowTest, ControlsSitWhereTheLayoutPutsThem) {
    CalculatorDriver calculator(Build::First);
    for (const Placement& placement : kPlacements) {
        TRACE_ROW(placement);
        SCOPED_TRACE(placement.name);
        // Looked up as a plain QWidget, since the table mixes buttons, a line edit and a label.
        const auto* control = calculator.Window().findChild<QWidget*>(placement.name);
        // Ends the whole test when a control is missing, because the lines below use the pointer.
        ASSERT_NE(control, nullptr);
        const QRect box = control->geometry();
        // The geometry is relative to the parent widget, so the table's positions do not depend on
        // where the window stands on the screen.
        EXPECT_TRUE(Near(box.x(), placement.x) && Near(box.y(), placement.y) &&
                    Near(box.width(), placement.width) && Near(box.height(), placement.height))
            << "at " << box.x() << "," << box.y() << " size " << box.width() << "x" << box.height();
        // QWidget has no text of its own, so each kind of control is asked in turn. For any other
        // kind the caption stays empty and fails against a row that expects a text.
        QString caption;
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            caption = button->text();
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
            caption = edit->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
            caption = label->text();
        }
        EXPECT_EQ(caption.toStdString(), placement.caption);
    }
    // The area below the menu bar: 259 by 245 units, or 207.2 by 196 pixels.
    const QWidget* clientArea = calculator.Window().centralWidget();
    EXPECT_TRUE(Near(clientArea->width(), 259) && Near(clientArea->height(), 245));
}

TEST_F(CalculatorWindowTest, TabOrderStartsAtEqual) {
    // Object names and not captions, as the list is compared with objectName(). Within a group the
    // order follows the numbers in the names, not the places on the window, and lblMem is absent
    // because a label takes no focus by Tab.
    const std::vector<std::string> expected = {
        "cmdEqual",    "numero_0",      "numero_1",      "numero_2",      "numero_3",
        "numero_4",    "numero_5",      "numero_6",      "numero_7",      "numero_8",
        "numero_9",    "operator_0",    "operator_1",    "operator_2",    "operator_3",
        "txtDisplay",  "cmdMemory_0",   "cmdMemory_1",   "cmdMemory_2",   "cmdMemory_3",
        "cmdDot",      "cmdFunction_0", "cmdFunction_1", "cmdFunction_2", "cmdFunction_3",
        "cmdCancel_0", "cmdCancel_1",   "cmdCancel_2"};
    CalculatorDriver calculator(Build::First);
    EXPECT_EQ(calculator.Focus(), "=");
    std::vector<std::string> order;
    // The walk starts at the focused control, so the list can only begin with cmdEqual if the
    // window gives "=" the focus at the start.
    const QWidget* start = QApplication::focusWidget();
    const QWidget* widget = start;
    // Qt links the widgets of a window in a ring, so the walk ends when it is back at the start.
    // The size test is a second way out: once one name more than expected has been collected, the
    // comparison fails anyway and there is no point in going on.
    do {
        // The ring also holds widgets that Tab passes over; testing this one bit keeps those that
        // Tab stops at, including controls that accept clicks as well.
        if (widget->focusPolicy() & Qt::TabFocus) {
            order.push_back(widget->objectName().toStdString());
        }
        widget = widget->nextInFocusChain();
    } while (widget != start && order.size() <= expected.size());
    EXPECT_EQ(order, expected);
}

TEST_F(CalculatorWindowTest, FixedCentredWindowWithEditMenu) {
    CalculatorDriver calculator(Build::Second);
    TfrmCalcu& window = calculator.Window();
    EXPECT_EQ(window.windowTitle().toStdString(), "Calculator");
    // Equal limits leave no other size to drag the window to.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    const QPoint offCentre = window.frameGeometry().center() -
                             QGuiApplication::primaryScreen()->availableGeometry().center();
    // The sum of the horizontal and vertical distance in pixels. Centres are whole numbers, so an
    // odd width or height can put each direction off by one.
    EXPECT_LE(offCentre.manhattanLength(), 2)
        << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();

    const QMenuBar* menuBar = window.menuBar();
    // ASSERT, because front() must not be called on an empty list.
    ASSERT_EQ(menuBar->actions().size(), 1);
    const QMenu* edit = menuBar->actions().front()->menu();
    // An action that opens no menu gives null here.
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->title().toStdString(), "Edit");
    std::vector<std::string> items;
    for (const QAction* item : edit->actions()) {
        items.push_back(item->text().toStdString() + " " +
                        item->shortcut().toString().toStdString());
    }
    // Paste has Ctrl+P in the menu. Ctrl+V is no shortcut of the window: the paste rows show it
    // working with the focus on the display and ignored on "=".
    EXPECT_EQ(items, (std::vector<std::string>{"Copy Ctrl+C", "Paste Ctrl+P"}));
}

}  // namespace
}  // namespace evalcalc::testing
