#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/MessageBoxHook.h"
#include "platform/RuntimeErrors.h"
#include "runtime/Build.h"

// What the tests and fuzz targets put in place of the boxes and reports that
// a program would show: each recorder installs itself when made and puts
// back what it replaced when it goes.
namespace evalcalc::testing {

// "first build" or "second build", for the traces of rows run in both.
const char* BuildName(Build build);

struct RecordedBox {
    std::string caption;
    std::string text;
    BoxIcon icon;
    bool operator==(const RecordedBox&) const = default;
};

// Records every message box instead of showing it.
class BoxRecorder {
  public:
    BoxRecorder();
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<RecordedBox> boxes;

  private:
    MessageBoxFunction previous;
};

// Records the first builds' runtime-error reports ("pow: OVERFLOW error").
class ReportRecorder {
  public:
    ReportRecorder();
    ~ReportRecorder();
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    std::vector<std::string> reports;

  private:
    RuntimeErrorReporter previous;
};

// Keeps the installed runtime-error reporter and puts it back.
class ReporterGuard {
  public:
    ReporterGuard();
    ~ReporterGuard();
    ReporterGuard(const ReporterGuard&) = delete;
    ReporterGuard& operator=(const ReporterGuard&) = delete;

  private:
    RuntimeErrorReporter previous;
};

}  // namespace evalcalc::testing
