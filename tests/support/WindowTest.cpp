/*
 * Sets the decimal separator to "." on both sides of a window test, so a change made inside does
 * not carry over.
 */
#include "tests/support/WindowTest.h"

#include <QTest>

#include "platform/LocaleSettings.h"

namespace evalcalc::testing {

bool ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

WindowTest::WindowTest() {
    SetDecimalSeparator(".");
}

WindowTest::~WindowTest() {
    SetDecimalSeparator(".");
}

}  // namespace evalcalc::testing
