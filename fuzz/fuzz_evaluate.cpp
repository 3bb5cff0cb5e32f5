// Evaluate on arbitrary bytes, in both builds. Invariants:
// - Evaluate ends with a code of 0, 2, 4, 8 or 16, or leaves as a fault of
//   the platform's error family (then the value of the evaluation before
//   stays). Code 1 is set only to be replaced within the same factor, so it
//   is never final.
// - ErrorText() is the code's own message.
// - A text whose first character other than a space is ":" ends with an
//   error code, fault or not: eval-cli's prompt takes such a line for a
//   command, which must never hide an expression.
// - No state survives an evaluation: the same text gives the same code,
//   bit-identical value and the same runtime-error reports in a fresh
//   Evaluator, again in the same one, and in one that has evaluated other
//   texts before. The prepared text evaluates like the text itself.
// - Through the library, a non-silent evaluation adds exactly one box after
//   the reports, which tells the outcome.
// - Preparing a prepared text changes nothing; both builds prepare alike
//   (so that this is checked once per input, not once per build).
// Texts that name the random or clock functions are evaluated, but not
// compared.
//
// Speed: the cost of an input is its six evaluations, linear in its length;
// the campaign (scripts/harden.sh) lets libFuzzer schedule the long inputs
// less often by their time rather than cap their length, so that the long
// and deeply nested seeds stay in reach.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <evalcalc/evalcalc.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Evaluator.h"
#include "fuzz/FuzzCheck.h"
#include "runtime/Faults.h"
#include "runtime/NumberFormat.h"
#include "tests/support/OwnedEvaluator.h"

namespace evalcalc {
namespace {

using fuzz::Require;

using testing::OwnedEvaluator;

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

Outcome Run(OwnedEvaluator& evaluator, std::string_view text, std::string_view input) {
    evaluator.reports.clear();
    Outcome outcome;
    const double before = evaluator.Value();
    double returned = 0;
    try {
        returned = evaluator.Evaluate(text);
    } catch (const PlatformError& fault) {
        outcome.faulted = true;
        outcome.faultMessage = fault.what();
    }
    outcome.code = evaluator.ErrorCode();
    outcome.reports = evaluator.reports;
    outcome.expression = evaluator.Expression();
    Require(outcome.code == errNone || outcome.code == errSyntax ||
                outcome.code == errSignOrBracket || outcome.code == errBracket ||
                outcome.code == errFault,
            "final code is 0, 2, 4, 8 or 16", input);
    Require(evaluator.evaluator.ErrorText() == ExpectedErrorText(outcome.code),
            "ErrorText matches the code", input);
    const std::size_t first = text.find_first_not_of(' ');
    Require(first == std::string_view::npos || text[first] != ':' || outcome.code != errNone,
            "a text that begins with ':' ends with an error code", input);
    if (outcome.faulted) {
        Require(Bits(evaluator.Value()) == Bits(before), "a fault keeps the previous value", input);
        return outcome;
    }
    Require(Bits(returned) == Bits(evaluator.Value()), "Evaluate returns the stored value", input);
    outcome.valueBits = Bits(returned);
    return outcome;
}

// The library's outcome of a non-silent evaluation agrees with the engine's,
// and its last box tells it.
void CheckShowing(Context& context, const Outcome& engine, std::string_view text) {
    const evalcalc::Outcome shown = context.Evaluate(text, false);
    Require(shown.faultEscaped == engine.faulted, "the library's fault is the engine's", text);
    if (engine.faulted) {
        Require(shown.boxes.size() == engine.reports.size(), "a fault shows no box", text);
        return;
    }
    Require(shown.code == engine.code, "the library's code is the engine's", text);
    Require(shown.boxes.size() == engine.reports.size() + 1,
            "a non-silent evaluation shows one box after the reports", text);
    const Box& box = shown.boxes.back();
    if (engine.code == errNone) {
        double value = 0;
        std::memcpy(&value, &engine.valueBits, sizeof value);
        Require(box.kind == BoxKind::Result && box.caption == "Eval Result" &&
                    box.icon == BoxIcon::Warning &&
                    box.text == "Result: " + FormatNumber(Extended(value), "."),
                "the result box shows the number", text);
    } else {
        Require(box.kind == BoxKind::Error && box.caption == "Eval Error" &&
                    box.icon == BoxIcon::Error && box.text == ExpectedErrorText(engine.code),
                "the error box shows the code's message", text);
    }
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
std::string CheckBuild(Build build, std::string_view text, OwnedEvaluator& longLived) {
    OwnedEvaluator fresh(build);
    Outcome first = Run(fresh, text, text);
    const Outcome again = Run(fresh, text, text);
    const Outcome prepared = Run(longLived, first.expression, text);
    if (!NamesRandomOrClock(first.expression)) {
        // The library reads UTF-8 where the engine reads bytes: they read
        // the same text alike when it is all ASCII.
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            Context context(build);
            CheckShowing(context, first, text);
        }
        Require(first == again, "the same text evaluates alike twice in one Evaluator", text);
        Require(first == prepared, "an Evaluator that evaluated other texts gives the same outcome",
                text);
    }
    return std::move(first.expression);
}

}  // namespace
}  // namespace evalcalc

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace evalcalc;
    static testing::OwnedEvaluator longLivedFirst(Build::First);
    static testing::OwnedEvaluator longLivedSecond(Build::Second);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string prepared = CheckBuild(Build::First, text, longLivedFirst);
    Require(CheckBuild(Build::Second, text, longLivedSecond) == prepared,
            "both builds prepare the text alike", text);
    Require(Evaluator::Prepare(prepared) == prepared, "Prepare is idempotent", text);
    return 0;
}
