#pragma once

#include <QByteArray>
#include <QWidget>
#include <memory>
#include <string>

#include "calculator/TfrmCalcu.h"
#include "eval_window/TfrmEval.h"
#include "runtime/Build.h"
#include "tests/support/WindowTest.h"

namespace evalcalc::testing {

// QT_SCALE_FACTOR, which CTest sets for the runs of the high-DPI tests.
inline double ScaleFactorOfEnvironment() {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

inline std::string ScaleLabel() {
    return "at scale factor " + std::to_string(ScaleFactorOfEnvironment());
}

// One of the two windows by its program's name, "eval" or "calculator", in
// the first build, shown and active.
inline std::unique_ptr<QWidget> OpenWindowNamed(const std::string& name) {
    if (name == "eval") {
        return OpenWindow<TfrmEval>(Build::First);
    }
    return OpenWindow<TfrmCalcu>(Build::First);
}

}  // namespace evalcalc::testing
