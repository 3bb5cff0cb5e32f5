#pragma once

#include <functional>

#include "platform/Application.h"

namespace evalcalc::testing {

// A Qt test binary whose application object should look like a program's
// (its title, its error boxes) makes one of these at namespace scope; the
// shared main() runs the step once the object exists, before the tests.
//   const ApplicationSetUp setUp([](Application& app) { app.SetTitle("Calculator"); });
class ApplicationSetUp {
  public:
    explicit ApplicationSetUp(std::function<void(Application&)> step);
};

}  // namespace evalcalc::testing
