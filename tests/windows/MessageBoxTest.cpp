// The programs' message boxes as they open, at the scale factor of the
// environment (the *HighDpi* tests run at 1, 1.5 and 2): the whole caption
// and text, the icon drawn at the screen's resolution, and buttons that
// carry their caption alone whatever the style would give them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "Windows.h"
#include "platform/MessageBoxHook.h"
#include "platform/MessageBoxes.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

using testing::ScaleFactorOfEnvironment;
using testing::ScaleLabel;
using testing::WindowTest;

// What a message box shows of itself once it is open.
struct OpenedBox {
    bool opened = false;
    QString title;
    int width = 0;
    // Whether its text label shows all of its text.
    bool textFits = false;
    QPixmap icon;
    int buttons = 0;
    int buttonsWithAPicture = 0;
};

// Shows a box through the programs' own box function, looks at it and
// closes it again.
OpenedBox ShowAndLook(const std::string& caption, const std::string& text,
                      BoxIcon icon = BoxIcon::Error) {
    OpenedBox seen;
    InstallMessageBoxes();
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen.opened = true;
        seen.title = box->windowTitle();
        seen.width = box->width();
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.textFits = label->wordWrap()
                                ? label->heightForWidth(label->width()) <= label->height()
                                : label->sizeHint().width() <= label->width();
        }
        seen.icon = box->iconPixmap();
        for (const QAbstractButton* button : box->buttons()) {
            ++seen.buttons;
            seen.buttonsWithAPicture += button->icon().isNull() ? 0 : 1;
        }
        box->accept();
    });
    ShowMessageBox(caption, text, icon);
    return seen;
}

// The programs' own boxes, shown for real; the fixture's recorder comes
// back when the test ends.
class MessageBoxHighDpi : public WindowTest {};

// A window manager draws the caption in the title bar beside the window's
// icon and its buttons; the box must be wide enough for all of them, and show
// its whole text, at every scale.
TEST_F(MessageBoxHighDpi, ShowsItsWholeCaptionAndText) {
    const struct {
        int line;
        const char* caption;
        const char* text;
    } rows[] = {
        ROW("Operation Aborted", "Floating point overflow."),
        ROW("Eval", "Floating point division by zero."),
        ROW("Application Error",
            "Exception evalcalc::FloatOverflowError in module eval-b at 0000000000000000.\n"
            "Floating point overflow."),
    };
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(ScaleLabel());
        const OpenedBox box = ShowAndLook(row.caption, row.text);
        ASSERT_TRUE(box.opened);
        EXPECT_EQ(box.title.toStdString(), row.caption);
        // The caption, and at least four lines' worth of title bar for the
        // icon and the buttons.
        EXPECT_GE(box.width, title.horizontalAdvance(row.caption) + 4 * title.height());
        EXPECT_TRUE(box.textFits);
    }
}

// The pixels of a picture that are neither transparent nor opaque: the
// anti-aliased fringe along its outline.
int FringePixels(const QImage& picture) {
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    int fringe = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const int alpha = qAlpha(pixels.pixel(x, y));
            fringe += alpha > 0 && alpha < 255 ? 1 : 0;
        }
    }
    return fringe;
}

// The share of pixels in which two pictures of one size differ plainly (by
// more than a quarter of the range in a channel).
double ShareOfDifferentPixels(const QImage& a, const QImage& b) {
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    int different = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            const int most =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            different += most > 64 ? 1 : 0;
        }
    }
    return static_cast<double>(different) / (first.width() * first.height());
}

// The icon is drawn for the screen: 1.5 or 2 times the pixels at scale 1.5
// or 2, with the device pixel ratio that shows them at the icon's logical
// size. It is no enlarged copy of the 1x picture: a smooth enlargement
// widens every edge into a band of half-transparent pixels, which a drawing
// keeps about one pixel wide, and a blocky one repeats each pixel where the
// drawing has detail of its own.
TEST_F(MessageBoxHighDpi, TheIconIsDrawnAtTheScreensResolution) {
    const struct {
        int line;
        BoxIcon icon;
    } rows[] = {
        ROW(BoxIcon::Error),
        ROW(BoxIcon::Warning),
        ROW(BoxIcon::Information),
    };
    const double scale = ScaleFactorOfEnvironment();
    const int devicePixels = static_cast<int>(std::lround(kBoxIconSize * scale));
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(ScaleLabel());
        const OpenedBox box = ShowAndLook("Eval", "Floating point overflow.", row.icon);
        ASSERT_TRUE(box.opened);
        ASSERT_FALSE(box.icon.isNull());
        EXPECT_DOUBLE_EQ(box.icon.devicePixelRatio(), scale);
        EXPECT_EQ(box.icon.size(), QSize(devicePixels, devicePixels));
        EXPECT_EQ(box.icon.deviceIndependentSize(), QSizeF(kBoxIconSize, kBoxIconSize));
        const QImage shown = box.icon.toImage();
        EXPECT_EQ(shown, BoxIconPixmap(row.icon, scale).toImage())
            << "the box shows the drawing made for its screen";
        if (scale == 1) {
            continue;
        }
        const QImage atOne = BoxIconPixmap(row.icon, 1).toImage();
        ASSERT_EQ(atOne.size(), QSize(kBoxIconSize, kBoxIconSize));
        const QImage smooth =
            atOne.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage blocky =
            atOne.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const int fringe = FringePixels(shown);
        const int smoothFringe = FringePixels(smooth);
        EXPECT_LT(fringe * 3, smoothFringe * 2)
            << "edges as sharp as a drawing's: " << fringe << " half-transparent pixels, "
            << smoothFringe << " in the 1x picture enlarged";
        EXPECT_GT(ShareOfDifferentPixels(shown, blocky), 0.05)
            << "detail of its own beyond the 1x picture's pixels";
    }
}

// The application's style, but one that gives the standard buttons of a
// dialog a picture, as some styles and desktop themes do (an arrow or a tick
// on OK).
class PicturesOnDialogButtons final : public QProxyStyle {
  public:
    explicit PicturesOnDialogButtons(const QString& base) : QProxyStyle(base) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

class MessageBoxButtons : public WindowTest {
  protected:
    MessageBoxButtons() : styleBefore(QApplication::style()->name()) {
        QApplication::setStyle(new PicturesOnDialogButtons(styleBefore));
    }
    ~MessageBoxButtons() override { QApplication::setStyle(styleBefore); }

    const QString styleBefore;
};

TEST_F(MessageBoxButtons, CarryTheirCaptionAlone) {
    QMessageBox plain(QMessageBox::Critical, "Eval", "Floating point overflow.", QMessageBox::Ok);
    ASSERT_FALSE(plain.button(QMessageBox::Ok)->icon().isNull())
        << "the style must give OK a picture for this test to mean anything";

    const struct {
        int line;
        BoxIcon icon;
    } rows[] = {
        ROW(BoxIcon::Error),
        ROW(BoxIcon::Warning),
        ROW(BoxIcon::Information),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        const OpenedBox box = ShowAndLook("Eval", "Floating point overflow.", row.icon);
        ASSERT_TRUE(box.opened);
        EXPECT_EQ(box.buttons, 1);
        EXPECT_EQ(box.buttonsWithAPicture, 0);
    }
}

}  // namespace
}  // namespace evalcalc
