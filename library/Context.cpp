// The C++ interface: a context owns the engine's evaluation context and
// evaluator, makes boxes of the maths reports as they come and of each
// outcome, and hands them to its sink or the outcome.

#include <evalcalc/evalcalc.hpp>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/BuiltinNotes.h"
#include "engine/Builtins.h"
#include "engine/Evaluator.h"
#include "library/FloatingPointEnvironment.h"
#include "library/Utf8.h"
#include "runtime/EvaluationContext.h"
#include "runtime/Faults.h"
#include "runtime/NumberFormat.h"

namespace evalcalc {

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

std::string CheckedSeparator(std::string separator) {
    if (!IsDecimalSeparator(separator)) {
        throw std::invalid_argument(
            "evalcalc: a decimal separator is exactly one character, not a control character");
    }
    return separator;
}

}  // namespace

struct Context::State {
    explicit State(Settings settings) : sink(std::move(settings.boxSink)), evaluator(context) {
        context.build = settings.build;
        context.decimalSeparator = CheckedSeparator(std::move(settings.decimalSeparator));
        context.clock = std::move(settings.clock);
        context.reports = [this](const std::string& text) {
            Deliver(Box{BoxKind::RuntimeError, "", text, BoxIcon::Error});
        };
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void Deliver(Box box) {
        if (sink) {
            sink(box);
        } else if (collecting != nullptr) {
            collecting->boxes.push_back(std::move(box));
        }
    }

    BoxSink sink;
    EvaluationContext context;
    Evaluator evaluator;
    Outcome* collecting = nullptr;
};

Context::Context(Build build) : Context(Settings{build, ".", {}, {}}) {}

Context::Context(Settings settings) : state(std::make_unique<State>(std::move(settings))) {}

Context::~Context() = default;
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&&) noexcept = default;

Context::State& Context::Live() const {
    if (!state) {
        throw std::logic_error("evalcalc::Context: used after it was moved from");
    }
    return *state;
}

Outcome Context::Evaluate(std::string_view text, bool silent) {
    State& current = Live();
    if (current.collecting != nullptr) {
        throw std::logic_error(
            "evalcalc::Context::Evaluate: called again on the same context from inside its own "
            "evaluation (its box sink or clock)");
    }
    Outcome outcome;
    struct Collecting {
        State& state;
        ~Collecting() { state.collecting = nullptr; }
    } collecting{current};
    current.collecting = &outcome;
    const DefaultFloatingPointEnvironment environment;
    try {
        std::string converted;
        const double value = current.evaluator.Evaluate(Latin1View(text, converted));
        outcome.code = current.evaluator.ErrorCode();
        outcome.text = ShownOutcome(outcome.code, value, current.context.decimalSeparator);
        outcome.value = outcome.code == 0 ? value : kNotANumber;
    } catch (const PlatformError& fault) {
        outcome.code = current.evaluator.ErrorCode();
        outcome.value = kNotANumber;
        outcome.faultEscaped = true;
        outcome.faultMessage = fault.what();
        return outcome;
    }
    if (!silent) {
        if (outcome.code != 0) {
            current.Deliver(Box{BoxKind::Error, "Eval Error", outcome.text, BoxIcon::Error});
        } else {
            current.Deliver(
                Box{BoxKind::Result, "Eval Result", "Result: " + outcome.text, BoxIcon::Warning});
        }
    }
    return outcome;
}

Settings Context::CurrentSettings() const {
    const State& current = Live();
    return Settings{current.context.build, current.context.decimalSeparator, current.sink,
                    current.context.clock};
}

Build Context::GetBuild() const {
    return Live().context.build;
}

const std::string& Context::DecimalSeparator() const {
    return Live().context.decimalSeparator;
}

void Context::SetDecimalSeparator(std::string separator) {
    Live().context.decimalSeparator = CheckedSeparator(std::move(separator));
}

void Context::SetBoxSink(BoxSink sink) {
    Live().sink = std::move(sink);
}

void Context::SetClockSource(ClockSource clock) {
    Live().context.clock = std::move(clock);
}

void Context::ResetRandomSequences() {
    Live().context.random = RandomState{};
}

bool IsDecimalSeparator(std::string_view separator) {
    if (separator.empty()) {
        return false;
    }
    char32_t character = static_cast<unsigned char>(separator[0]);
    const std::size_t length = character < 0x80 ? 1 : DecodeUtf8(separator, 0, character);
    if (length != separator.size()) {
        return false;
    }
    // C0 and C1 controls and DEL would split or hide a line of output.
    return !(character < 0x20 || (character >= 0x7F && character < 0xA0));
}

std::string FormatNumber(double value, std::string_view decimalSeparator) {
    if (!IsDecimalSeparator(decimalSeparator)) {
        throw std::invalid_argument(
            "evalcalc: a decimal separator is exactly one character, not a control character");
    }
    const DefaultFloatingPointEnvironment environment;
    return FormatDouble(value, decimalSeparator);
}

std::string ErrorText(int code) {
    if (code < 0 || code > 0xFF) {
        return {};
    }
    return std::string(ErrorTextFor(static_cast<std::uint8_t>(code)));
}

const std::vector<std::string>& BuiltinNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const Builtin& row : BuiltinTable()) {
            all.emplace_back(row.name);
        }
        return all;
    }();
    return names;
}

const std::vector<BuiltinDescription>& BuiltinDescriptions() {
    static const std::vector<BuiltinDescription> descriptions = [] {
        std::vector<BuiltinDescription> all;
        for (const BuiltinNote& note : BuiltinNotes()) {
            all.push_back({std::string(note.name), std::string(note.argument),
                           std::string(note.meaning), std::string(note.example)});
        }
        return all;
    }();
    return descriptions;
}

const char* Version() {
    return EVALCALC_VERSION_TEXT;
}

}  // namespace evalcalc
