// The C++ interface: a context binds its own environment to the thread for
// each evaluation, so the engine's reports, boxes, clock and random draws all
// stay inside the context.

#include <evalcalc/evalcalc.hpp>

#include <utility>

#include "engine/Evaluator.h"
#include "library/Latin1.h"
#include "runtime/Environment.h"
#include "runtime/Faults.h"
#include "runtime/NumberFormat.h"

namespace evalcalc {

namespace {

std::string SeparatorOrPoint(std::string separator) {
    return separator.empty() ? std::string(".") : std::move(separator);
}

}  // namespace

struct Context::State {
    explicit State(Settings settings)
        : sink(std::move(settings.boxSink)), evaluator(settings.build) {
        environment.build = settings.build;
        environment.decimalSeparator = SeparatorOrPoint(std::move(settings.decimalSeparator));
        environment.clock = std::move(settings.clock);
        // The engine raises its result and error boxes, the maths functions
        // their reports; both reach the sink or the outcome being built.
        environment.messageBox = [this](const std::string& caption, const std::string& text,
                                        BoxIcon icon) {
            Deliver(Box{caption == "Eval Result" ? BoxKind::Result : BoxKind::Error, caption, text,
                        icon});
        };
        environment.runtimeErrorReporter = [this](const std::string& text) {
            Deliver(Box{BoxKind::RuntimeError, "", text, BoxIcon::Error});
        };
    }

    void Deliver(Box box) {
        if (sink) {
            sink(box);
        } else if (collecting != nullptr) {
            collecting->boxes.push_back(std::move(box));
        }
    }

    BoxSink sink;
    Environment environment;
    Evaluator evaluator;
    Outcome* collecting = nullptr;
};

Context::Context(Build build) : Context(Settings{build, ".", {}, {}}) {}

Context::Context(Settings settings) : state(std::make_unique<State>(std::move(settings))) {}

Context::~Context() = default;
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&&) noexcept = default;

Outcome Context::Evaluate(std::string_view text, bool silent) {
    Outcome outcome;
    State& current = *state;
    struct Collecting {
        State& state;
        ~Collecting() { state.collecting = nullptr; }
    } collecting{current};
    current.collecting = &outcome;
    const EnvironmentBinding binding(current.environment);
    try {
        std::string converted;
        outcome.value = current.evaluator.Evaluate(Latin1View(text, converted), silent);
        outcome.code = current.evaluator.ErrorCode();
        // With the context's environment bound, the engine's rule writes the
        // number with the context's separator.
        outcome.text = ShownOutcome(outcome.code, outcome.value);
    } catch (const PlatformError& fault) {
        outcome.code = current.evaluator.ErrorCode();
        outcome.value = current.evaluator.Value();
        outcome.faultEscaped = true;
        outcome.faultMessage = fault.what();
    }
    return outcome;
}

Settings Context::CurrentSettings() const {
    return Settings{state->environment.build, state->environment.decimalSeparator, state->sink,
                    state->environment.clock};
}

Build Context::GetBuild() const {
    return state->environment.build;
}

const std::string& Context::DecimalSeparator() const {
    return state->environment.decimalSeparator;
}

void Context::SetDecimalSeparator(std::string separator) {
    state->environment.decimalSeparator = SeparatorOrPoint(std::move(separator));
}

void Context::SetBoxSink(BoxSink sink) {
    state->sink = std::move(sink);
}

void Context::SetClockSource(ClockSource clock) {
    state->environment.clock = std::move(clock);
}

void Context::ResetRandomSequences() {
    state->environment.random = RandomState{};
}

std::string FormatNumber(double value, std::string_view decimalSeparator) {
    return FormatNumber(static_cast<long double>(value),
                        decimalSeparator.empty() ? std::string_view(".") : decimalSeparator);
}

std::string ErrorText(int code) {
    if (code < 0 || code > 0xFF) {
        return {};
    }
    return std::string(ErrorTextFor(static_cast<std::uint8_t>(code)));
}

const char* Version() {
    return EVALCALC_VERSION_TEXT;
}

}  // namespace evalcalc
