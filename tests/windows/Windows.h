#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "calculator/TfrmCalcu.h"
#include "eval_window/TfrmEval.h"
#include "runtime/Build.h"
#include "tests/support/WindowTest.h"

namespace evalcalc::testing {

// One of the two windows by its program's name, "eval" or "calculator", in
// the first build, shown and active.
inline std::unique_ptr<QWidget> OpenWindowNamed(const std::string& name) {
    if (name == "eval") {
        return OpenWindow<TfrmEval>(Build::First);
    }
    return OpenWindow<TfrmCalcu>(Build::First);
}

}  // namespace evalcalc::testing
