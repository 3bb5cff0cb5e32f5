#pragma once

#include <functional>

namespace evalcalc {

// The handlers around a program's start-up (create the Application, set the
// title, create the main window, run the loop). startUp returns the loop's
// exit code. The Application must outlive startUp's failure so that the box
// can show: create it in the caller, e.g.
//   std::optional<Application> app;
//   return RunGuardedStartUp([&] { app.emplace(argc, argv); ...; return app->exec(); });

// First builds: a PlatformError escaping startUp is shown in the error box,
// anything else as an error box with an empty message; then exit code 0.
int RunGuardedStartUp(const std::function<int()>& startUp);

// Second builds: anything escaping startUp is shown in the last-chance box
// ("Application Error"); then exit code 1.
int RunWithLastChance(const std::function<int()>& startUp);

}  // namespace evalcalc
