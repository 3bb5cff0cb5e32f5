#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "calculator/TfrmCalcu.h"
#include "runtime/Build.h"

namespace evalcalc::testing {

// Drives a shown and active calculator window the way a user does, with a
// compact notation of steps separated by spaces:
//   7, +, MS, Sqrt, Back ...   a mouse click on the button with that caption;
//                              a run of digits and points ("123", ".5")
//                              clicks each of them
//   type:12+3=                 typed characters, as key presses on the window
//                              (routed to the focused control)
//   text:ıĽ                    typed characters that have no key of their own
//   <Enter> <Space> <Escape> <Tab> <Backspace> <V> <Ctrl+C> <Ctrl+P> <Ctrl+V>
//                              named keys
//   @display                   a mouse click on the display
// and reads what the user sees: the display, the memory indicator and the
// focused control, named by its caption ("=", "Back") or "display".
class CalculatorDriver {
  public:
    explicit CalculatorDriver(Build build);

    void Perform(std::string_view steps);

    std::string Display() const;
    std::string Indicator() const;
    std::string Focus() const;

    TfrmCalcu& Window() { return window; }

  private:
    void PerformStep(std::string_view step);
    void Click(const QString& caption);
    void Type(const QString& text);

    TfrmCalcu window;
};

}  // namespace evalcalc::testing
