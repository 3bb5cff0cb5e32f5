#pragma once

#include <QTest>
#include <QWidget>
#include <memory>
#include <string>

#include "calculator/TfrmCalcu.h"
#include "eval_window/TfrmEval.h"
#include "runtime/Build.h"

namespace evalcalc::testing {

// One of the two windows, shown on the offscreen platform.
struct WindowUnderTest {
    std::string name;
    std::unique_ptr<QWidget> window;
};

inline WindowUnderTest ShownWindow(const std::string& name) {
    WindowUnderTest shown{name, nullptr};
    if (name == "eval") {
        shown.window = std::make_unique<TfrmEval>(Build::First);
    } else {
        shown.window = std::make_unique<TfrmCalcu>(Build::First);
    }
    shown.window->show();
    if (!QTest::qWaitForWindowExposed(shown.window.get())) {
        shown.window.reset();
    }
    return shown;
}

}  // namespace evalcalc::testing
