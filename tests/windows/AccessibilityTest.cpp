// What an assistive technology learns from the windows through Qt's
// accessibility interfaces: every push button it can reach is named by its
// visible label (speech control says what is on the button), distinct from
// the others, with what it does in its description; the edit fields are
// announced by their purpose, the memory indicator by its state, and both
// windows as windows.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Windows.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

using testing::OpenWindowNamed;
using testing::WindowTest;
using testing::WindowTestWithParam;

// The line member comes first because ROW puts __LINE__ there. The object name is the key that
// ties a row to a button; the caption is expected both as the visible text and as the accessible
// name, and the meaning as the description.
struct ButtonName {
    int line;
    const char* objectName;
    const char* caption;
    const char* meaning;
};

const std::vector<ButtonName> kEvalButtons = {
    ROW("cmdEval", "Evaluate",
        "Evaluates the expression and shows its value, or an error message, in the result field"),
};

// The table has to be complete in both directions: a button found in the window without a row
// fails the test, and so does a row whose button is not found. A new button needs a row here.
const std::vector<ButtonName> kCalculatorButtons = {
    ROW("numero_0", "0", "Zero"),
    ROW("numero_1", "1", "One"),
    ROW("numero_2", "2", "Two"),
    ROW("numero_3", "3", "Three"),
    ROW("numero_4", "4", "Four"),
    ROW("numero_5", "5", "Five"),
    ROW("numero_6", "6", "Six"),
    ROW("numero_7", "7", "Seven"),
    ROW("numero_8", "8", "Eight"),
    ROW("numero_9", "9", "Nine"),
    ROW("operator_0", "/", "Divide"),
    ROW("operator_1", "+", "Add"),
    ROW("operator_2", "-", "Subtract"),
    ROW("operator_3", "*", "Multiply"),
    ROW("cmdMemory_0", "MC", "Memory clear"),
    ROW("cmdMemory_1", "M+", "Memory add"),
    ROW("cmdMemory_2", "MS", "Memory store"),
    ROW("cmdMemory_3", "MR", "Memory recall"),
    ROW("cmdFunction_0", "+/-", "Change sign"),
    ROW("cmdFunction_1", "1/X", "Reciprocal"),
    ROW("cmdFunction_2", "%", "Percent"),
    ROW("cmdFunction_3", "Sqrt", "Square root"),
    ROW("cmdDot", ".", "Decimal point"),
    ROW("cmdEqual", "=", "Equals"),
    ROW("cmdCancel_0", "Back", "Backspace"),
    ROW("cmdCancel_1", "C", "Clear"),
    ROW("cmdCancel_2", "CE", "Clear entry"),
};

// Every interface below root with the given role, as a client walks the
// tree: through the interfaces' own children, not the widgets'.
void CollectByRole(QAccessibleInterface* node, QAccessible::Role role,
                   std::vector<QAccessibleInterface*>& found) {
    // Walks depth first and appends to found in that order. The node passed in is not tested
    // itself, only what lies below it, and a child that matches is still searched for more.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        // An interface may return null for a child it cannot supply; skipping it keeps the role
        // query and the recursion from using a null pointer.
        if (child == nullptr) {
            continue;
        }
        if (child->role() == role) {
            found.push_back(child);
        }
        CollectByRole(child, role, found);
    }
}

std::string Text(QAccessibleInterface* node, QAccessible::Text kind) {
    return node->text(kind).toStdString();
}

// The window string serves twice: it selects the window to open and becomes the last part of the
// test's name.
struct ButtonCase {
    std::string window;
    std::vector<ButtonName> buttons;
};

class AccessibleButtons : public WindowTestWithParam<ButtonCase> {};

// Compares the buttons in the accessibility tree with the table in two passes. The first goes
// through the buttons found and checks each against its row; the second goes through the rows and
// checks that each was reached.
TEST_P(AccessibleButtons, EveryButtonIsNamedByItsLabelAndDescribedByWhatItDoes) {
    const auto window = OpenWindowNamed(GetParam().window);
    ASSERT_TRUE(window->isActiveWindow());
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(root, nullptr);
    std::vector<QAccessibleInterface*> buttons;
    CollectByRole(root, QAccessible::Button, buttons);

    // The map holds pointers into the parameter's vector, which stays unchanged and alive for the
    // whole test.
    std::map<std::string, const ButtonName*> expected;
    for (const auto& row : GetParam().buttons) {
        expected[row.objectName] = &row;
    }
    std::set<std::string> reached;
    std::map<std::string, std::string> ownerOfName;
    for (QAccessibleInterface* button : buttons) {
        const std::string objectName = button->object()->objectName().toStdString();
        const std::string name = Text(button, QAccessible::Name);
        // Noted before the checks, so a button with a wrong name is reported for that and not also
        // as unreachable.
        reached.insert(objectName);
        const auto row = expected.find(objectName);
        // A failure that does not end the test, then on to the next button: the rest are still
        // checked, and the end iterator is not dereferenced below.
        if (row == expected.end()) {
            ADD_FAILURE() << "button " << objectName << " (\"" << name << "\") is not in the table";
            continue;
        }
        TRACE_ROW(*row->second);
        SCOPED_TRACE(objectName + " \"" + row->second->caption + "\"");
        EXPECT_EQ(name, row->second->caption);
        EXPECT_EQ(Text(button, QAccessible::Description), row->second->meaning);
        // The widget's own text is held to the same caption, so the accessible name and the
        // visible label cannot drift apart.
        EXPECT_EQ(qobject_cast<QPushButton*>(button->object())->text().toStdString(),
                  row->second->caption);
        EXPECT_FALSE(name.empty());
        // An emplace on a taken name leaves the first entry in place, so the owner is the earlier
        // button. If cmdCancel_1 and cmdCancel_2 were both named "C", the message would give both
        // object names.
        const auto [owner, isNew] = ownerOfName.emplace(name, objectName);
        EXPECT_TRUE(isNew) << "\"" << name << "\" names both " << owner->second << " and "
                           << objectName;
        EXPECT_TRUE(button->actionInterface() != nullptr &&
                    button->actionInterface()->actionNames().contains(
                        QAccessibleActionInterface::pressAction()))
            << "cannot be pressed through its interface";
    }
    for (const auto& row : GetParam().buttons) {
        TRACE_ROW(row);
        EXPECT_TRUE(reached.contains(row.objectName))
            << row.objectName << " is not reachable through the accessibility tree";
    }
}

// The generator turns the window into the test's suffix, such as "/eval". GoogleTest wants these
// suffixes unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Windows, AccessibleButtons,
                         ::testing::Values(ButtonCase{"eval", kEvalButtons},
                                           ButtonCase{"calculator", kCalculatorButtons}),
                         [](const auto& info) { return info.param.window; });

struct FieldCase {
    const char* window;
    const char* objectName;
    QAccessible::Role role;
    const char* name;
    bool readOnly;
};

// These rows carry no line number, so a failing one is told by its object name, which is the
// suffix of the test.
class AccessibleFields : public WindowTestWithParam<FieldCase> {};

TEST_P(AccessibleFields, AreAnnouncedByTheirPurpose) {
    const FieldCase& row = GetParam();
    const auto window = OpenWindowNamed(row.window);
    ASSERT_TRUE(window->isActiveWindow());
    auto* widget = window->findChild<QWidget*>(row.objectName);
    ASSERT_NE(widget, nullptr) << row.objectName;
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), row.role);
    EXPECT_EQ(Text(field, QAccessible::Name), row.name);
    // The wording of the description is left open; it only must not be empty.
    EXPECT_FALSE(Text(field, QAccessible::Description).empty());
    // The state flag is a one-bit field; the cast lets it be compared and printed as a bool.
    EXPECT_EQ(static_cast<bool>(field->state().readOnly), row.readOnly);
    // The name announces the field; its value is still what it shows.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // The lblMem row skips this, because a QLabel fails the cast.
        EXPECT_EQ(Text(field, QAccessible::Value), edit->text().toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, AccessibleFields,
    ::testing::Values(
        FieldCase{"eval", "Text1", QAccessible::EditableText, "Expression", false},
        FieldCase{"eval", "txtResult", QAccessible::EditableText, "Result", false},
        FieldCase{"calculator", "txtDisplay", QAccessible::EditableText, "Display", true},
        FieldCase{"calculator", "lblMem", QAccessible::StaticText, "Memory: empty", true}),
    [](const auto& info) { return std::string(info.param.objectName); });

class AccessibleWindows : public WindowTest {};

TEST_F(AccessibleWindows, AreAnnouncedAsWindowsWithTheirTitle) {
    // Each window is destroyed at the end of its turn, before the next one opens. A failed ASSERT
    // in the first turn ends the test, so the calculator is then not looked at.
    for (const char* name : {"eval", "calculator"}) {
        SCOPED_TRACE(name);
        const auto window = OpenWindowNamed(name);
        ASSERT_TRUE(window->isActiveWindow());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window.get());
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Window);
        // Compared with the window's current title and not with a literal, so a new title needs no
        // change here.
        EXPECT_EQ(accessible->text(QAccessible::Name), window->windowTitle());
    }
}

// A screen reader hears whether the memory holds a value; the label still
// shows "M" or nothing. (That a change is announced needs the platform's
// accessibility bridge: tests/windows/atspi_test.py checks it on the bus.)
class AccessibleMemoryIndicator : public WindowTest {};

TEST_F(AccessibleMemoryIndicator, SaysWhetherTheMemoryHoldsAValue) {
    const auto window = OpenWindowNamed("calculator");
    ASSERT_TRUE(window->isActiveWindow());
    auto* indicator = window->findChild<QLabel*>("lblMem");
    ASSERT_NE(indicator, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(indicator);
    ASSERT_NE(accessible, nullptr);
    // An ASSERT inside the lambda returns from the lambda alone: a missing button is recorded as a
    // failure, and the steps after it still run.
    const auto click = [&](const char* button) {
        auto* widget = window->findChild<QPushButton*>(button);
        ASSERT_NE(widget, nullptr) << button;
        QTest::mouseClick(widget, Qt::LeftButton);
    };

    // Puts 5 on the display, so that MS and M+ have a value other than 0 to work with.
    click("numero_5");
    // The steps share one window and build on each other, so their order matters: MS fills the
    // memory, MC empties it, and M+ then has to turn the indicator on again from empty.
    const struct {
        int line;
        const char* button;
        const char* shown;
        const char* name;
    } steps[] = {
        ROW("cmdMemory_2", "M", "Memory: holds a value"),  // MS
        ROW("cmdMemory_0", "", "Memory: empty"),           // MC
        ROW("cmdMemory_1", "M", "Memory: holds a value"),  // M+
    };
    for (const auto& step : steps) {
        TRACE_ROW(step);
        SCOPED_TRACE(step.button);
        click(step.button);
        EXPECT_EQ(indicator->text().toStdString(), step.shown);
        // The interface was fetched once before the clicks, so this also shows that its name
        // follows the label's state and is not fixed when the interface is first queried.
        EXPECT_EQ(Text(accessible, QAccessible::Name), step.name);
    }
}

}  // namespace
}  // namespace evalcalc
