#include "platform/MessageBoxes.h"

#include <cxxabi.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QProxyStyle>
#include <QSpacerItem>
#include <QString>
#include <QStyleFactory>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/Application.h"
#include "platform/MessageBoxHook.h"
#include "platform/ProgramFile.h"
#include "platform/RuntimeErrors.h"

namespace evalcalc {

namespace {

// Each box's picture: Qt's own, which a box asks its style for, and the
// drawing that stands in for it. Qt's pictures are 32-pixel rasters,
// blurred or blocky wherever a pixel of the box is more than a pixel of the
// screen; the drawings are vector pictures of the same size and look,
// compiled in (box_icons/) and drawn afresh at the screen's resolution.
struct BoxPicture {
    BoxIcon icon;
    QMessageBox::Icon qtIcon;
    QStyle::StandardPixmap qtPicture;
    const char* drawing;
};

constexpr BoxPicture kBoxPictures[] = {
    {BoxIcon::Error, QMessageBox::Critical, QStyle::SP_MessageBoxCritical,
     ":/evalcalc/box_icons/error.svg"},
    {BoxIcon::Warning, QMessageBox::Warning, QStyle::SP_MessageBoxWarning,
     ":/evalcalc/box_icons/warning.svg"},
    {BoxIcon::Information, QMessageBox::Information, QStyle::SP_MessageBoxInformation,
     ":/evalcalc/box_icons/information.svg"},
};

template <typename Key>
const BoxPicture* FindPicture(Key BoxPicture::*field, Key key) {
    const auto* found =
        std::find_if(std::begin(kBoxPictures), std::end(kBoxPictures),
                     [field, key](const BoxPicture& picture) { return picture.*field == key; });
    return found == std::end(kBoxPictures) ? nullptr : found;
}

QMessageBox::Icon QtIcon(BoxIcon icon) {
    const BoxPicture* picture = FindPicture(&BoxPicture::icon, icon);
    return picture == nullptr ? QMessageBox::NoIcon : picture->qtIcon;
}

// The drawing, or a null icon where it cannot be drawn (Qt's SVG icon
// engine is not installed).
QIcon Drawing(const BoxPicture& picture) {
    QIcon drawing(QString::fromLatin1(picture.drawing));
    return drawing.pixmap(QSize(kBoxIconSize, kBoxIconSize)).isNull() ? QIcon() : drawing;
}

// The style of a box: one of the application's kind, but with the box's
// drawing as its icon, at Qt's former size. The box asks it for the icon's
// pixels at the resolution of the window it opens over, and again whenever
// its style changes; where no drawing can be made it shows Qt's picture.
class BoxStyle final : public QProxyStyle {
  public:
    BoxStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_MessageBoxIconSize) {
            return kBoxIconSize;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (const BoxPicture* picture = FindPicture(&BoxPicture::qtPicture, which)) {
            if (QIcon drawing = Drawing(*picture); !drawing.isNull()) {
                return drawing;
            }
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

// Some styles, and some desktops through Qt's platform theme, put a picture
// on a dialog's standard buttons (an arrow or a tick on OK); the programs'
// buttons carry their caption alone, in the boxes as in the windows.
void LeaveButtonsPlain(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
        button->setIcon(QIcon());
    }
}

// Room in a title bar beside the caption, in lines of the title font: the
// window's icon and the window manager's buttons with their padding.
constexpr int kTitleBarAllowanceInLines = 8;

// QMessageBox sizes itself by its text alone, while a window manager draws
// the caption in the title bar: a short text under a longer caption
// ("Floating point overflow." under "Operation Aborted") would get a cut
// caption. A spacer across the box's layout makes it as wide as the caption
// needs, at any scale (both widths are in the same logical pixels).
void MakeRoomForCaption(QMessageBox& box) {
    auto* layout = qobject_cast<QGridLayout*>(box.layout());
    if (layout == nullptr) {
        return;
    }
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int width =
        title.horizontalAdvance(box.windowTitle()) + kTitleBarAllowanceInLines * title.height();
    layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                    layout->rowCount(), 0, 1, layout->columnCount());
}

void ShowQtMessageBox(const std::string& caption, const std::string& text, BoxIcon icon) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        WriteBoxLine(caption, text);
        return;
    }
    BoxStyle style;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
    box.setStyle(&style);
    box.setIcon(QtIcon(icon));
    LeaveButtonsPlain(box);
    MakeRoomForCaption(box);
    box.exec();
}

std::string Demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

}  // namespace

// Made only as a box opens: the SVG icon engine and Qt's SVG module are
// loaded then, never at a program's start.
QPixmap BoxIconPixmap(BoxIcon icon, qreal devicePixelRatio) {
    const BoxPicture* picture = FindPicture(&BoxPicture::icon, icon);
    if (picture == nullptr) {
        return {};
    }
    return Drawing(*picture).pixmap(QSize(kBoxIconSize, kBoxIconSize), devicePixelRatio);
}

void InstallMessageBoxes() {
    SetMessageBoxFunction(ShowQtMessageBox);
}

void InstallRuntimeErrorBox() {
    SetRuntimeErrorReporter(
        [](const std::string& text) { ShowMessageBox(ProgramFileName(), text, BoxIcon::Error); });
}

void ShowErrorBox(const std::string& message) {
    ShowMessageBox(ApplicationTitle(), WithFullStop(message), BoxIcon::Error);
}

std::string LastChanceText(const std::string& className, const std::string& moduleName,
                           std::uintptr_t address, const std::string& message) {
    char addressText[32];
    std::snprintf(addressText, sizeof addressText, "%016llX",
                  static_cast<unsigned long long>(address));
    std::string text =
        "Exception " + className + " in module " + moduleName + " at " + addressText + ".\n";
    text += message;
    if (!message.empty() && message.back() != '.') {
        text += '.';
    }
    return text;
}

void ShowLastChanceBox(std::exception_ptr error) {
    std::string className = "unknown";
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        className = Demangled(typeid(thrown).name());
        message = thrown.what();
    } catch (...) {
        if (const std::type_info* type = abi::__cxa_current_exception_type()) {
            className = Demangled(type->name());
        }
    }
    ShowMessageBox("Application Error", LastChanceText(className, ProgramFileName(), 0, message),
                   BoxIcon::Error);
}

}  // namespace evalcalc
