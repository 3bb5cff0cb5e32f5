// The C++ interface: a context owns the engine's evaluation context and
// evaluator, makes boxes of the maths reports as they come and of each
// outcome, and hands them to its sink or the outcome.

#include <algorithm>
#include <evalcalc/evalcalc.hpp>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/BuiltinNotes.h"
#include "engine/Builtins.h"
#include "engine/Evaluator.h"
#include "extended/Bits.h"
#include "library/FloatingPointEnvironment.h"
#include "library/Utf8.h"
#include "runtime/EvaluationContext.h"
#include "runtime/Faults.h"
#include "runtime/NumberFormat.h"

namespace evalcalc {

namespace {

// The value of every outcome that is no number, whether an error code or an escaped fault made it
// so.
const double kNotANumber = bits::QuietNaN();

// Returns the separator unchanged or throws. Callers assign only what it returns, so a refused
// separator never replaces a valid one.
std::string CheckedSeparator(std::string separator) {
    if (!IsDecimalSeparator(separator)) {
        throw std::invalid_argument(std::string("evalcalc: ") + kDecimalSeparatorRule);
    }
    return separator;
}

}  // namespace

// Lives on the heap behind the context's unique_ptr, so its address stays the same when the
// context is moved. That matters because the reports callback captures this; for the same reason
// copying is deleted.
struct Context::State {
    explicit State(Settings settings) : sink(std::move(settings.boxSink)), evaluator(context) {
        context.build = settings.build;
        context.decimalSeparator = CheckedSeparator(std::move(settings.decimalSeparator));
        context.clock = std::move(settings.clock);
        // Called while an expression is still being evaluated, so these boxes come before the
        // closing result or error box.
        context.reports = [this](const std::string& text) {
            Deliver(Box{BoxKind::RuntimeError, "", text, BoxIcon::Error});
        };
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // A sink takes every box, whatever columns were asked for. Without one, the box goes to the
    // outcome being built, or is dropped if the boxes column was not asked for.
    void Deliver(Box box) {
        if (sink) {
            sink(box);
        } else if (collecting != nullptr && keepBoxes) {
            collecting->boxes.push_back(std::move(box));
        }
    }

    BoxSink sink;
    // Declared before evaluator, whose constructor receives it: members are built in the order of
    // declaration.
    EvaluationContext context;
    Evaluator evaluator;
    // Points to the outcome of the running evaluation and is null between evaluations. It
    // therefore also serves as the busy flag that Evaluate, the moves and the sink and clock
    // setters test.
    Outcome* collecting = nullptr;
    bool keepBoxes = true;
};

// The defaults are a point as separator, no sink, so boxes collect in the outcomes, and an empty
// clock, which reads the system's local time.
Context::Context(Build build) : Context(Settings{build, ".", {}, {}}) {}

Context::Context(Settings settings) : state(std::make_unique<State>(std::move(settings))) {}

// Defined here because destroying the unique_ptr needs the complete State, which only this source
// file has.
Context::~Context() = default;

// Moving a context's state away, or replacing its sink or clock, while that
// context evaluates would free what the evaluation is still running: the
// sink or clock that made the call, or the evaluator itself.
namespace {

void RefuseDuringEvaluation(bool evaluating, const char* what) {
    if (evaluating) {
        throw std::logic_error(std::string("evalcalc::Context: ") + what +
                               " refused from inside the context's own evaluation (its box sink "
                               "or clock)");
    }
}

}  // namespace

// The check comes before the pointer is taken, so a refused move leaves the other context whole.
Context::Context(Context&& other) {
    RefuseDuringEvaluation(other.state && other.state->collecting != nullptr, "moving");
    state = std::move(other.state);
}

// Both sides are checked: the target's state is destroyed by the assignment, and the source's
// would change owner in mid-evaluation.
Context& Context::operator=(Context&& other) {
    RefuseDuringEvaluation((state && state->collecting != nullptr) ||
                               (other.state && other.state->collecting != nullptr),
                           "assigning");
    state = std::move(other.state);
    return *this;
}

// The methods reach the state through here, so that a moved-from context throws instead of
// following a null pointer.
Context::State& Context::Live() const {
    if (!state) {
        throw std::logic_error("evalcalc::Context: used after it was moved from");
    }
    return *state;
}

Outcome Context::Evaluate(std::string_view text, bool silent) {
    return Evaluate(text, silent, kOutcomeAll);
}

// Evaluates one line and fills only the columns asked for; code, value and faultEscaped are set
// regardless. Maths reports arrive through Deliver during the call, the closing box after it.
Outcome Context::Evaluate(std::string_view text, bool silent, unsigned columns) {
    State& current = Live();
    if (current.collecting != nullptr) {
        throw std::logic_error(
            "evalcalc::Context::Evaluate: called again on the same context from inside its own "
            "evaluation (its box sink or clock)");
    }
    Outcome outcome;
    // Clears the busy flag on every way out, including an exception thrown by a sink or clock.
    // Without it the context would refuse all later evaluations and keep a pointer to a dead
    // outcome.
    struct Collecting {
        State& state;
        ~Collecting() { state.collecting = nullptr; }
    } collecting{current};
    current.collecting = &outcome;
    current.keepBoxes = (columns & kOutcomeBoxes) != 0;
    const DefaultFloatingPointEnvironment environment;
    // The shown text is also the result box's.
    const bool shown = (columns & kOutcomeText) != 0 || !silent;
    try {
        std::string converted;
        const double value = current.evaluator.Evaluate(Latin1View(text, converted));
        outcome.code = current.evaluator.ErrorCode();
        // Formatting is skipped when neither the caller nor a closing box needs the text.
        if (shown) {
            outcome.text = ShownOutcome(outcome.code, value, current.context.decimalSeparator);
        }
        outcome.value = outcome.code == 0 ? value : kNotANumber;
    } catch (const PlatformError& fault) {
        // The code is taken as the evaluator left it when the fault cut the evaluation short.
        // Exceptions of other types are not caught here and reach the caller.
        outcome.code = current.evaluator.ErrorCode();
        outcome.value = kNotANumber;
        outcome.faultEscaped = true;
        if ((columns & kOutcomeFault) != 0) {
            outcome.faultMessage = fault.what();
        }
        // Returns before the closing box, so an escaped fault shows none even when silent is
        // false.
        return outcome;
    }
    if (!silent) {
        if (outcome.code != 0) {
            current.Deliver(Box{BoxKind::Error, "Eval Error", outcome.text, BoxIcon::Error});
        } else {
            current.Deliver(
                Box{BoxKind::Result, "Eval Result", "Result: " + outcome.text, BoxIcon::Warning});
        }
        // The text was made for the box alone; the outcome must not carry a column that was not
        // asked for.
        if ((columns & kOutcomeText) == 0) {
            outcome.text.clear();
        }
    }
    return outcome;
}

// Copies what a new context needs to behave alike; a threaded batch builds its contexts from this.
// The state of the random sequences is not part of it.
Settings Context::CurrentSettings() const {
    const State& current = Live();
    return Settings{current.context.build, current.context.decimalSeparator, current.sink,
                    current.context.clock};
}

Build Context::GetBuild() const {
    return Live().context.build;
}

// A reference to the live setting, not a copy: a later SetDecimalSeparator changes what it refers
// to.
const std::string& Context::DecimalSeparator() const {
    return Live().context.decimalSeparator;
}

void Context::SetDecimalSeparator(std::string separator) {
    Live().context.decimalSeparator = CheckedSeparator(std::move(separator));
}

// An empty sink is allowed and sends later boxes to the outcomes again.
void Context::SetBoxSink(BoxSink sink) {
    State& current = Live();
    RefuseDuringEvaluation(current.collecting != nullptr, "SetBoxSink");
    current.sink = std::move(sink);
}

void Context::SetClockSource(ClockSource clock) {
    State& current = Live();
    RefuseDuringEvaluation(current.collecting != nullptr, "SetClockSource");
    current.context.clock = std::move(clock);
}

void Context::ResetRandomSequences() {
    Live().context.random = RandomState{};
}

// Every answer carries the separator between its digits, so it must not
// read as a part of a number or an expression: "5" would write 1.5 as
// "155", "E" as an exponent, "-" as a sign, an invisible character not at
// all. The characters allowed (punctuation and symbols that are not
// brackets, signs or operators) are one table, the same on every platform.
bool IsDecimalSeparator(std::string_view separator) {
    // Also keeps the read of the first byte below within the text.
    if (separator.empty()) {
        return false;
    }
    // The cast to unsigned char keeps bytes from 0x80 up positive; a signed char would turn 0xC2
    // into a huge code and not 194.
    char32_t character = static_cast<unsigned char>(separator[0]);
    const std::size_t length = character < 0x80 ? 1 : DecodeUtf8(separator, 0, character);
    // Exactly one character must fill the whole text: ".," has a first character of length 1 but a
    // size of 2 and is refused.
    if (length != separator.size()) {
        return false;
    }
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr Range kAllowed[] = {
#include "library/SeparatorCharacters.inc"
    };
    const Range* const end = std::end(kAllowed);
    // Finds the first range that ends at or after the character, which needs the table sorted and
    // free of overlaps. With ranges 10 to 12 and 20 to 25, for example, 15 finds the second, and
    // the test below refuses it since 20 is greater than 15.
    const Range* const at =
        std::lower_bound(std::begin(kAllowed), end, character,
                         [](const Range& range, char32_t code) { return range.last < code; });
    return at != end && at->first <= character;
}

// Applies the same separator rule as a context does, and throws before any formatting.
std::string FormatNumber(double value, std::string_view decimalSeparator) {
    if (!IsDecimalSeparator(decimalSeparator)) {
        throw std::invalid_argument(std::string("evalcalc: ") + kDecimalSeparatorRule);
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

// Built on first use and kept for the whole run; the C interface hands out pointers into its rows,
// so it must stay unchanged.
const std::vector<CodeDescription>& CodeDescriptions() {
    static const std::vector<CodeDescription> codes{
        {ErrorCode::None, "NONE", "a number"},
        {ErrorCode::DecimalSeparator, "DECIMAL_SEPARATOR", "wrong decimal separator placement"},
        {ErrorCode::Syntax, "SYNTAX", "wrong syntax"},
        {ErrorCode::SignOrBracket, "SIGN_OR_BRACKET", "wrong sign or bracket placement"},
        {ErrorCode::Bracket, "BRACKET", "wrong bracket placement"},
        {ErrorCode::Fault, "FAULT", "floating-point fault"},
    };
    return codes;
}

const char* BoxKindName(BoxKind kind) {
    switch (kind) {
        case BoxKind::Result:
            return "result";
        case BoxKind::Error:
            return "error";
        // Leaves the switch so that the return below also answers for a value outside the
        // enumeration. Having no default lets compilers warn when a new kind has no case.
        case BoxKind::RuntimeError:
            break;
    }
    return "runtime_error";
}

// Keeps the order of the engine's table, unlike BuiltinDescriptions, which sorts.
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
        // People look a name up alphabetically; the engine compares them in
        // its own order.
        std::sort(all.begin(), all.end(),
                  [](const BuiltinDescription& a, const BuiltinDescription& b) {
                      return a.name < b.name;
                  });
        return all;
    }();
    return descriptions;
}

const char* Version() {
    return EVALCALC_VERSION_TEXT;
}

}  // namespace evalcalc
