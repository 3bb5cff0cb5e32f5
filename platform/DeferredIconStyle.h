#pragma once

#include <QProxyStyle>

namespace evalcalc {

// The application's style with one difference: the toolbar extension icons
// ("more items" arrows, which a menu bar asks for when it is built and shows
// only when its items no longer fit) are made when first drawn, not when
// asked for. Making them reads image files by name, which loads every image
// format plugin and the SVG module, several milliseconds and megabytes of a
// start that never shows them.
class DeferredIconStyle final : public QProxyStyle {
  public:
    // Takes over base, as QProxyStyle does.
    explicit DeferredIconStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override;
};

}  // namespace evalcalc
