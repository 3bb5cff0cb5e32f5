/*
 * Each constructor here installs its own hook, or keeps the present one, and each destructor puts
 * back what was found. Recorders of the same kind that overlap must therefore go in the reverse
 * order of their making.
 */
#include "tests/support/Recorders.h"

#include <utility>

namespace evalcalc::testing {

const char* BuildName(Build build) {
    return build == Build::First ? "first build" : "second build";
}

BoxRecorder::BoxRecorder()
    : previous(SetMessageBoxFunction(
          [this](const std::string& caption, const std::string& text, BoxIcon icon) {
              boxes.push_back({caption, text, icon});
          })) {}

BoxRecorder::~BoxRecorder() {
    SetMessageBoxFunction(std::move(previous));
}

ReportRecorder::ReportRecorder()
    : previous(
          SetRuntimeErrorReporter([this](const std::string& text) { reports.push_back(text); })) {}

ReportRecorder::~ReportRecorder() {
    SetRuntimeErrorReporter(std::move(previous));
}

// The setter hands back the old reporter, so setting null reads it; the body reinstalls it at
// once.
ReporterGuard::ReporterGuard() : previous(SetRuntimeErrorReporter(nullptr)) {
    SetRuntimeErrorReporter(previous);
}

ReporterGuard::~ReporterGuard() {
    SetRuntimeErrorReporter(std::move(previous));
}

}  // namespace evalcalc::testing
