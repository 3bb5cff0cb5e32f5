#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <utility>

#include "tests/support/Recorders.h"

namespace evalcalc::testing {

// Shows a window, activates it and waits until it is the active window;
// false when it did not become active. On the offscreen platform of the
// test programs, as on an X server.
bool ShowActive(QWidget& window);

// Makes a window of the given type, shown and active (a failure when it
// does not become active).
template <typename Window, typename... Arguments>
std::unique_ptr<Window> OpenWindow(Arguments&&... arguments) {
    auto window = std::make_unique<Window>(std::forward<Arguments>(arguments)...);
    EXPECT_TRUE(ShowActive(*window)) << "the window did not become active";
    return window;
}

// What every window test starts from and ends with: the decimal separator
// ".", message boxes recorded in `boxes` instead of shown, and the runtime
// error reporter of before. Sounds are each test's own business: tests
// that listen for them add a SoundRecorder, tests that play them bind the
// real library.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest();
    ~WindowTest() override;

    ReporterGuard keepReporter;
    BoxRecorder boxes;
};

template <typename Parameter>
class WindowTestWithParam : public WindowTest, public ::testing::WithParamInterface<Parameter> {};

}  // namespace evalcalc::testing
