// Evaluate on arbitrary bytes, in both builds. Invariants:
// - Evaluate ends with a code of 0, 2, 4, 8 or 16, or leaves as a fault of
//   the platform's error family (then the value of the evaluation before
//   stays). Code 1 is set only to be replaced within the same factor, so it
//   is never final.
// - ErrorText() is the code's own message.
// - No state survives an evaluation: the same text gives the same code,
//   bit-identical value and the same runtime-error reports in a fresh
//   Evaluator, again in the same one, and in one that has evaluated other
//   texts before. The prepared text evaluates like the text itself.
// - A non-silent evaluation shows exactly one box, which tells the outcome.
// - Preparing a prepared text changes nothing; both builds prepare alike
//   (so that this is checked once per input, not once per build).
// Texts that name the random or clock functions are evaluated, but not
// compared.
//
// Speed: the cost of an input is its six evaluations, linear in its length;
// the campaign (scripts/harden.sh) lets libFuzzer schedule the long inputs
// less often by their time rather than cap their length, so that the long
// and deeply nested seeds stay in reach.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Evaluator.h"
#include "fuzz/FuzzCheck.h"
#include "runtime/Faults.h"
#include "runtime/LocaleSettings.h"
#include "runtime/MessageBoxHook.h"
#include "runtime/NumberFormat.h"
#include "runtime/RuntimeErrors.h"
#include "tests/support/Recorders.h"

namespace evalcalc {
namespace {

using fuzz::Require;

// Installed for good by LLVMFuzzerInitialize.
testing::ReportRecorder* reportRecorder = nullptr;
testing::BoxRecorder* boxRecorder = nullptr;

struct Outcome {
    bool faulted = false;
    std::string faultMessage;
    std::uint8_t code = 0;
    std::uint64_t valueBits = 0;
    std::vector<std::string> reports;
    std::string expression;

    bool operator==(const Outcome&) const = default;
};

std::uint64_t Bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Written out again here rather than taken from ErrorTextFor, so that the
// table is checked against a second copy.
std::string_view ExpectedErrorText(std::uint8_t code) {
    switch (code) {
        case 1:
            return "Error: Wrong decimal separator placement!";
        case 2:
            return "Error: Wrong syntax!";
        case 4:
            return "Error: Wrong sign or bracket placement!";
        case 8:
            return "Error: Wrong bracket placement!";
        default:
            return "";
    }
}

Outcome Run(Evaluator& evaluator, std::string_view text, bool silent, std::string_view input) {
    reportRecorder->reports.clear();
    boxRecorder->boxes.clear();
    Outcome outcome;
    const double before = evaluator.Value();
    double returned = 0;
    try {
        returned = evaluator.Evaluate(text, silent);
    } catch (const PlatformError& fault) {
        outcome.faulted = true;
        outcome.faultMessage = fault.what();
    }
    outcome.code = evaluator.ErrorCode();
    outcome.reports = reportRecorder->reports;
    outcome.expression = evaluator.Expression();
    Require(outcome.code == errNone || outcome.code == errSyntax ||
                outcome.code == errSignOrBracket || outcome.code == errBracket ||
                outcome.code == errFault,
            "final code is 0, 2, 4, 8 or 16", input);
    Require(evaluator.ErrorText() == ExpectedErrorText(outcome.code), "ErrorText matches the code",
            input);
    if (outcome.faulted) {
        Require(Bits(evaluator.Value()) == Bits(before), "a fault keeps the previous value", input);
        Require(boxRecorder->boxes.empty(), "a fault shows no box", input);
        return outcome;
    }
    Require(Bits(returned) == Bits(evaluator.Value()), "Evaluate returns the stored value", input);
    outcome.valueBits = Bits(returned);
    if (silent) {
        Require(boxRecorder->boxes.empty(), "a silent evaluation shows no box", input);
    } else {
        Require(boxRecorder->boxes.size() == 1, "a non-silent evaluation shows one box", input);
        const testing::RecordedBox& box = boxRecorder->boxes.front();
        if (outcome.code == errNone) {
            Require(box.caption == "Eval Result" && box.icon == BoxIcon::Warning &&
                        box.text == "Result: " + FormatNumber(returned, DecimalSeparator()),
                    "the result box shows the number", input);
        } else {
            Require(box.caption == "Eval Error" && box.icon == BoxIcon::Error &&
                        box.text == ExpectedErrorText(outcome.code),
                    "the error box shows the code's message", input);
        }
    }
    return outcome;
}

// The prepared text is upper case and has no spaces, so "r n d(0)" is found.
bool NamesRandomOrClock(const std::string& expression) {
    static constexpr std::array<std::string_view, 9> kNames{
        "RND", "TIMER", "YEAR", "MONTH", "DAY", "WEEKDAY", "HOUR", "MINUTE", "SECOND"};
    for (const std::string_view name : kNames) {
        if (expression.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Returns the prepared text.
std::string CheckBuild(Build build, std::string_view text, Evaluator& longLived) {
    Evaluator fresh(build);
    Outcome first = Run(fresh, text, true, text);
    const Outcome again = Run(fresh, text, false, text);
    const Outcome prepared = Run(longLived, first.expression, true, text);
    if (!NamesRandomOrClock(first.expression)) {
        Require(first == again, "the same text evaluates alike twice in one Evaluator", text);
        Require(first == prepared,
                "an Evaluator that evaluated other texts gives the same outcome", text);
    }
    return std::move(first.expression);
}

}  // namespace
}  // namespace evalcalc

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace evalcalc;
    reportRecorder = new testing::ReportRecorder;
    boxRecorder = new testing::BoxRecorder;
    SetDecimalSeparator(".");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace evalcalc;
    static Evaluator longLivedFirst(Build::First);
    static Evaluator longLivedSecond(Build::Second);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string prepared = CheckBuild(Build::First, text, longLivedFirst);
    Require(CheckBuild(Build::Second, text, longLivedSecond) == prepared,
            "both builds prepare the text alike", text);
    Require(Evaluator::Prepare(prepared) == prepared, "Prepare is idempotent", text);
    return 0;
}
