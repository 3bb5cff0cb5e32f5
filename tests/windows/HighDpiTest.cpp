// The windows at the scale factor of the environment (QT_SCALE_FACTOR; CTest
// runs this binary at 1, 1.5 and 2): every control keeps the place and size
// of the window description (120 design units per inch, four fifths of a
// unit per logical pixel), and every caption fits inside its control.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>
#include <string>
#include <vector>

#include "Windows.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

using testing::OpenWindowNamed;
using testing::ScaleFactorOfEnvironment;
using testing::ScaleLabel;
using testing::WindowTest;
using testing::WindowTestWithParam;

// A control's rectangle in the window description's units.
struct DesignRect {
    int line;
    const char* objectName;
    int x, y, width, height;
};

const std::vector<DesignRect> kEvalDesign = {
    ROW("cmdEval", 154, 57, 219, 41),
    ROW("Text1", 8, 8, 511, 40),
    ROW("txtResult", 8, 113, 511, 40),
};

// The pad's six columns and four rows, then the controls above it.
std::vector<DesignRect> CalculatorDesign() {
    const int columns[] = {8, 49, 89, 129, 170, 210};
    const int rows[] = {81, 121, 162, 202};
    const char* pad[4][6] = {
        {"cmdMemory_0", "numero_7", "numero_8", "numero_9", "operator_0", "cmdFunction_3"},
        {"cmdMemory_3", "numero_4", "numero_5", "numero_6", "operator_3", "cmdFunction_2"},
        {"cmdMemory_2", "numero_1", "numero_2", "numero_3", "operator_2", "cmdFunction_1"},
        {"cmdMemory_1", "numero_0", "cmdDot", "cmdFunction_0", "operator_1", "cmdEqual"},
    };
    std::vector<DesignRect> design = {
        ROW("txtDisplay", 8, 8, 236, 24),    ROW("lblMem", 8, 40, 33, 33),
        ROW("cmdCancel_0", 49, 40, 66, 33),  ROW("cmdCancel_2", 121, 40, 58, 33),
        ROW("cmdCancel_1", 186, 40, 58, 33),
    };
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 6; ++column) {
            design.push_back(ROW(pad[row][column], columns[column], rows[row], 33, 33));
        }
    }
    return design;
}

struct LayoutCase {
    std::string window;
    std::vector<DesignRect> design;
    int clientWidth;
    int clientHeight;
};

class HighDpi : public WindowTestWithParam<LayoutCase> {};

TEST_P(HighDpi, ControlsKeepTheProportionsOfTheDescription) {
    const auto window = OpenWindowNamed(GetParam().window);
    ASSERT_TRUE(window->isActiveWindow());
    const double scale = ScaleFactorOfEnvironment();
    ASSERT_DOUBLE_EQ(window->devicePixelRatioF(), scale)
        << "the scale factor of the environment did not take effect";

    constexpr double kLogicalPerDesign = 0.8;
    for (const DesignRect& row : GetParam().design) {
        TRACE_ROW(row);
        auto* control = window->findChild<QWidget*>(row.objectName);
        ASSERT_NE(control, nullptr) << row.objectName;
        const QRect actual = control->geometry();
        const double expected[] = {row.x * kLogicalPerDesign, row.y * kLogicalPerDesign,
                                   row.width * kLogicalPerDesign, row.height * kLogicalPerDesign};
        const int got[] = {actual.x(), actual.y(), actual.width(), actual.height()};
        for (int i = 0; i < 4; ++i) {
            EXPECT_LT(std::abs(got[i] - expected[i]), 1.0)
                << row.objectName << " " << ScaleLabel() << ": " << got[0] << "," << got[1] << " "
                << got[2] << "x" << got[3] << " from design " << row.x << "," << row.y << " "
                << row.width << "x" << row.height;
        }
    }
    // The controls' parent is the client area (the calculator's lies below
    // its menu bar); the device pixels follow the scale factor.
    QWidget* client =
        window->findChild<QWidget*>(GetParam().design.front().objectName)->parentWidget();
    EXPECT_EQ(client->size(), QSize(GetParam().clientWidth, GetParam().clientHeight))
        << ScaleLabel();
    const QSize devicePixels = client->grab().size();
    EXPECT_LE(std::abs(devicePixels.width() - GetParam().clientWidth * scale), 1.0) << ScaleLabel();
    EXPECT_LE(std::abs(devicePixels.height() - GetParam().clientHeight * scale), 1.0)
        << ScaleLabel();
}

// The rectangle in which the style draws a push button's caption.
QRect CaptionArea(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.features =
        button.isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

// Where the caption's glyphs land: the style centres the caption's line in
// the caption area, so a lone "." in a large font has a line taller than
// the area but ink well inside it.
QRect InkOfCaption(const QString& caption, const QRect& area, const QFontMetrics& metrics) {
    const int lineTop = area.top() + (area.height() - metrics.height()) / 2;
    const int left = area.left() + (area.width() - metrics.horizontalAdvance(caption)) / 2;
    return metrics.tightBoundingRect(caption).translated(left, lineTop + metrics.ascent());
}

TEST_P(HighDpi, NoCaptionIsClipped) {
    const auto window = OpenWindowNamed(GetParam().window);
    ASSERT_TRUE(window->isActiveWindow());
    const auto buttons = window->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (const QPushButton* button : buttons) {
        const QFontMetrics metrics(button->font(), button);
        const QRect area = CaptionArea(*button);
        const int advance = metrics.horizontalAdvance(button->text());
        const QRect ink = InkOfCaption(button->text(), area, metrics);
        const std::string label = button->objectName().toStdString() + " \"" +
                                  button->text().toStdString() + "\" " + ScaleLabel();
        EXPECT_LE(advance, area.width())
            << label << ": caption " << advance << " px wide, room " << area.width();
        EXPECT_TRUE(area.contains(ink))
            << label << ": glyphs at " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
            << ink.height() << " outside the caption area " << area.x() << "," << area.y() << " "
            << area.width() << "x" << area.height();
    }
    // The memory indicator's only caption.
    if (auto* indicator = window->findChild<QLabel*>("lblMem")) {
        const QFontMetrics metrics(indicator->font(), indicator);
        EXPECT_LE(metrics.horizontalAdvance("M"), indicator->contentsRect().width())
            << ScaleLabel();
        EXPECT_LE(metrics.height(), indicator->contentsRect().height()) << ScaleLabel();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, HighDpi,
                         ::testing::Values(LayoutCase{"eval", kEvalDesign, 420, 150},
                                           LayoutCase{"calculator", CalculatorDesign(), 207, 196}),
                         [](const auto& info) { return info.param.window; });

}  // namespace
}  // namespace evalcalc
