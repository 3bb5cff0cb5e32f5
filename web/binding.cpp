// The engine library's C++ interface for JavaScript (embind). The checks a
// caller's arguments need (types, one-character separators, build names)
// are made in src/evaluator.js, which throws TypeError and RangeError; what
// reaches this file is already well formed, and a separator the library
// still refuses comes back as an empty answer rather than as an exception
// crossing into JavaScript.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <evalcalc/evalcalc.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

using emscripten::val;

const char* KindName(evalcalc::BoxKind kind) {
    switch (kind) {
        case evalcalc::BoxKind::Result:
            return "result";
        case evalcalc::BoxKind::Error:
            return "error";
        case evalcalc::BoxKind::RuntimeError:
            break;
    }
    return "runtime-error";
}

const char* IconName(evalcalc::BoxIcon icon) {
    switch (icon) {
        case evalcalc::BoxIcon::Warning:
            return "warning";
        case evalcalc::BoxIcon::Information:
            return "information";
        case evalcalc::BoxIcon::Error:
            break;
    }
    return "error";
}

val BoxesOf(const evalcalc::Outcome& outcome) {
    val boxes = val::array();
    for (std::size_t i = 0; i < outcome.boxes.size(); ++i) {
        const evalcalc::Box& box = outcome.boxes[i];
        val entry = val::object();
        entry.set("kind", val(KindName(box.kind)));
        entry.set("caption", val(box.caption));
        entry.set("text", val(box.text));
        entry.set("icon", val(IconName(box.icon)));
        boxes.set(i, entry);
    }
    return boxes;
}

val FaultOf(const evalcalc::Outcome& outcome) {
    return outcome.faultEscaped ? val(outcome.faultMessage) : val::null();
}

class Evaluator {
  public:
    Evaluator(bool second, const std::string& separator)
        : context(MakeSettings(second, separator)) {}

    // The quick way for one text, which evaluate() in src/api.js takes:
    // one call in, the code and what else there is to read packed into the
    // answer (bit 8: boxes were raised, bit 9: a fault escaped), then the
    // text and the value read back. Building the whole JavaScript object
    // here took about 2 µs a call, several times what the engine takes for
    // a short expression.
    int EvaluateKept(const std::string& text) {
        kept = context.Evaluate(text);
        return (kept.code & 0xFF) | (kept.boxes.empty() ? 0 : 0x100) |
               (kept.faultEscaped ? 0x200 : 0);
    }
    std::string KeptText() const { return kept.faultEscaped ? kept.faultMessage : kept.text; }
    double KeptValue() const { return kept.value; }
    val KeptBoxes() const { return BoxesOf(kept); }

    val Evaluate(const std::string& text) {
        const evalcalc::Outcome outcome = context.Evaluate(text);
        val result = val::object();
        result.set("code", val(outcome.code));
        result.set("text", val(outcome.text));
        result.set("value", val(outcome.value));
        result.set("boxes", BoxesOf(outcome));
        result.set("fault", FaultOf(outcome));
        return result;
    }

    // texts: a JavaScript array of strings, already checked by the caller.
    val EvaluateMany(const val& texts) {
        const auto count = texts["length"].as<std::size_t>();
        std::vector<std::string> owned;
        owned.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            owned.push_back(texts[i].as<std::string>());
        }
        const std::vector<std::string_view> views(owned.begin(), owned.end());
        // One thread: the rows answer as a loop of evaluate() on this
        // evaluator would, and a page has no threads to give anyway.
        const std::vector<evalcalc::Outcome> outcomes =
            context.EvaluateMany(views.data(), count, 1);
        std::vector<std::int32_t> codes(count);
        std::vector<double> values(count);
        val shown = val::array();
        val boxes = val::array();
        val faults = val::array();
        for (std::size_t i = 0; i < count; ++i) {
            const evalcalc::Outcome& outcome = outcomes[i];
            codes[i] = outcome.code;
            values[i] = outcome.value;
            shown.set(i, val(outcome.text));
            boxes.set(i, BoxesOf(outcome));
            faults.set(i, FaultOf(outcome));
        }
        val columns = val::object();
        // The views look into this function's vectors: the typed arrays
        // made from them are copies that outlive it.
        columns.set("codes", val::global("Int32Array")
                                 .new_(val(emscripten::typed_memory_view(count, codes.data()))));
        columns.set("values", val::global("Float64Array")
                                  .new_(val(emscripten::typed_memory_view(count, values.data()))));
        columns.set("texts", shown);
        columns.set("boxes", boxes);
        columns.set("faults", faults);
        return columns;
    }

    std::string DecimalSeparator() const { return context.DecimalSeparator(); }

  private:
    static evalcalc::Settings MakeSettings(bool second, const std::string& separator) {
        evalcalc::Settings settings;
        settings.build = second ? evalcalc::Build::Second : evalcalc::Build::First;
        settings.decimalSeparator = separator;
        return settings;
    }

    evalcalc::Context context;
    evalcalc::Outcome kept;
};

bool IsSeparator(const std::string& separator) {
    return evalcalc::IsDecimalSeparator(separator);
}

std::string FormatNumber(double value, const std::string& separator) {
    if (!evalcalc::IsDecimalSeparator(separator)) {
        return {};
    }
    return evalcalc::FormatNumber(value, separator);
}

val Names() {
    val names = val::array();
    const std::vector<std::string>& all = evalcalc::BuiltinNames();
    for (std::size_t i = 0; i < all.size(); ++i) {
        names.set(i, val(all[i]));
    }
    return names;
}

std::string Version() {
    return evalcalc::Version();
}

std::string ErrorText(int code) {
    return evalcalc::ErrorText(code);
}

}  // namespace

EMSCRIPTEN_BINDINGS(evalcalc) {
    emscripten::class_<Evaluator>("Evaluator")
        .constructor<bool, const std::string&>()
        .function("evaluate", &Evaluator::Evaluate)
        .function("evaluateKept", &Evaluator::EvaluateKept)
        .function("keptText", &Evaluator::KeptText)
        .function("keptValue", &Evaluator::KeptValue)
        .function("keptBoxes", &Evaluator::KeptBoxes)
        .function("evaluateMany", &Evaluator::EvaluateMany)
        .function("decimalSeparator", &Evaluator::DecimalSeparator);
    emscripten::function("isDecimalSeparator", &IsSeparator);
    emscripten::function("formatNumber", &FormatNumber);
    emscripten::function("names", &Names);
    emscripten::function("version", &Version);
    emscripten::function("errorText", &ErrorText);
}
