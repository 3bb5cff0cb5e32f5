/*
 * Turns a line of steps into mouse and key events on a real calculator window and reads back the
 * text that its controls show. Perform cuts the line at spaces, and PerformStep sorts each piece
 * into keys sent to the window or clicks on a control. The constructor shows the window before a
 * step can run, because the key steps go through its window handle. The readers look at the
 * widgets themselves, so they can be called between two runs of Perform.
 */
#include "tests/calculator/CalculatorDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "tests/support/WindowTest.h"

namespace evalcalc::testing {

namespace {

struct NamedKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const std::map<std::string_view, NamedKey> kNamedKeys = {
    {"<Enter>", {Qt::Key_Return, Qt::NoModifier}},
    {"<Space>", {Qt::Key_Space, Qt::NoModifier}},
    {"<Escape>", {Qt::Key_Escape, Qt::NoModifier}},
    {"<Tab>", {Qt::Key_Tab, Qt::NoModifier}},
    {"<Backspace>", {Qt::Key_Backspace, Qt::NoModifier}},
    {"<V>", {Qt::Key_V, Qt::NoModifier}},
    {"<Ctrl+C>", {Qt::Key_C, Qt::ControlModifier}},
    {"<Ctrl+P>", {Qt::Key_P, Qt::ControlModifier}},
    {"<Ctrl+V>", {Qt::Key_V, Qt::ControlModifier}},
};

// A single character is no run: "7" goes to Click as a caption, with the same result, and "1/X"
// fails the character test, so it stays one caption.
bool IsDigitRun(std::string_view step) {
    return step.size() > 1 && step.find_first_not_of("0123456789.") == std::string_view::npos;
}

}  // namespace

CalculatorDriver::CalculatorDriver(Build build) : window(build) {
    EXPECT_TRUE(ShowActive(window)) << "the calculator did not become active";
}

void CalculatorDriver::Perform(std::string_view steps) {
    std::size_t start = 0;
    while (start < steps.size()) {
        std::size_t end = steps.find(' ', start);
        if (end == std::string_view::npos) {
            end = steps.size();
        }
        // Two spaces in a row give an empty piece, which is skipped.
        if (end > start) {
            PerformStep(steps.substr(start, end - start));
        }
        start = end + 1;
    }
}

void CalculatorDriver::PerformStep(std::string_view step) {
    QWindow* handle = window.windowHandle();
    // The prefixes are tested first, so "type:7" is never taken for a caption. Perform splits at
    // spaces, so a typed space needs <Space>.
    if (step.starts_with("type:")) {
        for (char character : step.substr(5)) {
            QTest::keyClick(handle, character);
        }
    } else if (step.starts_with("text:")) {
        // Decoding first keeps a character of several UTF-8 bytes whole.
        Type(QString::fromUtf8(step.substr(5)));
    } else if (const auto named = kNamedKeys.find(step); named != kNamedKeys.end()) {
        QTest::keyClick(handle, named->second.key, named->second.modifiers);
    } else if (step == "@display") {
        QTest::mouseClick(window.findChild<QLineEdit*>("txtDisplay"), Qt::LeftButton);
    } else if (IsDigitRun(step)) {
        for (char character : step) {
            Click(QString(QChar::fromLatin1(character)));
        }
    } else {
        Click(QString::fromUtf8(step));
    }
}

void CalculatorDriver::Click(const QString& caption) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == caption) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    // ADD_FAILURE records the failure and goes on, so the steps that follow still run.
    ADD_FAILURE() << "no button " << caption.toStdString();
}

void CalculatorDriver::Type(const QString& text) {
    for (QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, window.windowHandle(), Qt::Key_unknown,
                            QString(character), Qt::NoModifier);
    }
}

std::string CalculatorDriver::Display() const {
    return window.findChild<QLineEdit*>("txtDisplay")->text().toStdString();
}

std::string CalculatorDriver::Indicator() const {
    return window.findChild<QLabel*>("lblMem")->text().toStdString();
}

std::string CalculatorDriver::Focus() const {
    const QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) {
        return "(none)";
    }
    // A button goes by its caption, so cmdEqual reads "=".
    if (const auto* button = qobject_cast<const QPushButton*>(focused)) {
        return button->text().toStdString();
    }
    if (focused->objectName() == "txtDisplay") {
        return "display";
    }
    return focused->objectName().toStdString();
}

}  // namespace evalcalc::testing
