#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Evaluator.h"
#include "runtime/EvaluationContext.h"

namespace evalcalc::testing {

// The engine's evaluator with an evaluation context of its own, as the
// library's Context holds one; the maths reports are recorded.
class OwnedEvaluator {
  public:
    explicit OwnedEvaluator(Build build, std::string decimalSeparator = ".") {
        context.build = build;
        context.decimalSeparator = std::move(decimalSeparator);
        context.reports = [this](const std::string& text) { reports.push_back(text); };
    }
    OwnedEvaluator(const OwnedEvaluator&) = delete;
    OwnedEvaluator& operator=(const OwnedEvaluator&) = delete;

    double Evaluate(std::string_view text) { return evaluator.Evaluate(text); }
    std::uint8_t ErrorCode() const { return evaluator.ErrorCode(); }
    const std::string& Expression() const { return evaluator.Expression(); }
    double Value() const { return evaluator.Value(); }

    EvaluationContext context;
    Evaluator evaluator{context};
    std::vector<std::string> reports;
};

}  // namespace evalcalc::testing
