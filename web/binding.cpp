// The engine library's C++ interface for JavaScript (embind). The checks a
// caller's arguments need (types, one-character separators, build names)
// are made in src/api.js, which throws TypeError and RangeError; what
// reaches this file is already well formed, and a separator the library
// still refuses comes back as an empty answer rather than as an exception
// crossing into JavaScript. Neither does running out of memory: the
// engine's memory stops at MAXIMUM_MEMORY (CMakeLists.txt), and a text or a
// batch too large for it is answered as out of memory, which src/api.js
// throws as a RangeError, rather than as a C++ exception.

#include <emscripten/bind.h>
#include <emscripten/em_macros.h>
#include <emscripten/val.h>

#include <cstdint>
#include <evalcalc/evalcalc.hpp>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using emscripten::val;

// One layout for every answer that crosses to src/api.js, one
// evaluation's and each row of a batch alike: the code, the value, the
// flags below and the shown text (the fault's message when one escaped).
// docs/web.md shows it.
constexpr std::uint8_t kBoxesRaised = 1;   // the boxes are fetched apart
constexpr std::uint8_t kFaultEscaped = 2;  // the shown text is the fault's message

std::uint8_t FlagsOf(const evalcalc::Outcome& outcome) {
    return static_cast<std::uint8_t>((outcome.boxes.empty() ? 0 : kBoxesRaised) |
                                     (outcome.faultEscaped ? kFaultEscaped : 0));
}

// EvaluateInput's status: the answer is in the answer area, or the memory
// ran out and the evaluator gave back its areas.
constexpr int kAnswered = 0;
constexpr int kOutOfMemory = 1;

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
        entry.set("kind", val(evalcalc::BoxKindName(box.kind)));
        entry.set("caption", val(box.caption));
        entry.set("text", val(box.text));
        entry.set("icon", val(IconName(box.icon)));
        boxes.set(i, entry);
    }
    return boxes;
}

class Evaluator {
  public:
    Evaluator(bool second, const std::string& separator)
        : context(MakeSettings(second, separator)) {}

    // The quick way for one text, which evaluate() in src/api.js takes
    // through evalcalc_evaluate_input. The caller writes the text's UTF-8
    // into the input area (InputArea) and passes its length; the answer
    // comes back in the answer area (AnswerArea): value, code, flags, the
    // shown text's place and length, which the caller reads from the
    // module's memory. A JavaScript string converted by embind, an answer
    // text returned as a string and a JavaScript object built here each
    // cost more than the engine takes for a short expression.
    int EvaluateInput(std::size_t size) {
        try {
            kept = context.Evaluate(std::string_view(input.get(), size < inputSize ? size : 0));
        } catch (const std::bad_alloc&) {
            kept = evalcalc::Outcome();
            GiveBack();
            return kOutOfMemory;
        }
        const std::string& shown = kept.faultEscaped ? kept.faultMessage : kept.text;
        answer.value = kept.value;
        answer.code = kept.code;
        answer.flags = FlagsOf(kept);
        answer.textAt = reinterpret_cast<std::uintptr_t>(shown.data());
        answer.textSize = shown.size();
        return kAnswered;
    }
    // The evaluator's own address, for evalcalc_evaluate_input.
    std::uintptr_t Address() const { return reinterpret_cast<std::uintptr_t>(this); }
    // The address of an input area of at least size bytes, which stays
    // where it is until a larger one is asked for; 0 when the memory ran
    // out. The caller writes a larger area afresh, so the smaller one is
    // freed first rather than copied, and the new one is not filled with
    // zeros: a text near the memory's size leaves no room for a copy, and
    // the zeros would take as long as the text's own writing.
    std::uintptr_t InputArea(std::size_t size) {
        if (inputSize <= size) {
            input.reset();
            inputSize = 0;
            try {
                input.reset(new char[size + 1]);
            } catch (const std::bad_alloc&) {
                GiveBack();
                return 0;
            }
            inputSize = size + 1;
        }
        return reinterpret_cast<std::uintptr_t>(input.get());
    }
    // The address of an area of count 32-bit row ends, for EvaluateRows; 0
    // when the memory ran out.
    std::uintptr_t EndsArea(std::size_t count) {
        try {
            ends.resize(count);
        } catch (const std::bad_alloc&) {
            GiveBack();
            return 0;
        }
        return reinterpret_cast<std::uintptr_t>(ends.data());
    }
    // The address of the answer area: a double, then the text's address and
    // length as 32-bit numbers.
    std::uintptr_t AnswerArea() const { return reinterpret_cast<std::uintptr_t>(&answer); }
    val KeptBoxes() const { return BoxesOf(kept); }

    // The rows of a batch, which the caller wrote one after the other into
    // the input area, row i ending at byte EndsArea()[i]; written as
    // evaluate()'s texts are, so that a batch answers as a loop of it does.
    // Answers the number of rows, or -1 when the memory ran out, and the
    // evaluator gave back its areas.
    // parts: the parts of each outcome wanted beyond code and value
    // (evalcalc::OutcomeColumns); a row's boxes are kept only with
    // kOutcomeBoxes.
    int EvaluateRows(std::size_t count, unsigned parts) {
        try {
            return static_cast<int>(EvaluateRowsIn(count, parts & evalcalc::kOutcomeAll));
        } catch (const std::bad_alloc&) {
            GiveBack();
            return -1;
        }
    }
    std::size_t EvaluateRowsIn(std::size_t count, unsigned parts) {
        count = count < ends.size() ? count : ends.size();
        std::vector<std::string_view> views;
        views.reserve(count);
        std::size_t begin = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t end = ends[i] < begin       ? begin
                                    : ends[i] > inputSize ? inputSize
                                                          : ends[i];
            views.emplace_back(input.get() + begin, end - begin);
            begin = end;
        }
        // One thread: the rows answer as a loop of evaluate() on this
        // evaluator would, and a page has no threads to give anyway. Each
        // block's outcomes go into the columns as they are made; only their
        // boxes, read row by row afterwards, are kept.
        ReleaseBatch();
        batchCodes.resize(count);
        batchValues.resize(count);
        batchFlags.resize(count);
        batchTextEnds.resize(count);
        const bool keepBoxes = (parts & evalcalc::kOutcomeBoxes) != 0;
        if (keepBoxes) {
            batch.resize(count);
        }
        evalcalc::EvaluateInBlocks(
            context, views, parts,
            [&](std::size_t, std::size_t first, std::span<evalcalc::Outcome> block) {
                for (std::size_t i = 0; i < block.size(); ++i) {
                    evalcalc::Outcome& outcome = block[i];
                    const std::size_t row = first + i;
                    batchCodes[row] = outcome.code;
                    batchValues[row] = outcome.value;
                    batchFlags[row] = FlagsOf(outcome);
                    batchTexts += outcome.faultEscaped ? outcome.faultMessage : outcome.text;
                    batchTextEnds[row] = static_cast<std::uint32_t>(batchTexts.size());
                    if (keepBoxes && !outcome.boxes.empty()) {
                        batch[row] = std::move(outcome);
                    }
                }
            });
        columns.codes = reinterpret_cast<std::uintptr_t>(batchCodes.data());
        columns.values = reinterpret_cast<std::uintptr_t>(batchValues.data());
        columns.flags = reinterpret_cast<std::uintptr_t>(batchFlags.data());
        columns.textEnds = reinterpret_cast<std::uintptr_t>(batchTextEnds.data());
        columns.texts = reinterpret_cast<std::uintptr_t>(batchTexts.data());
        return count;
    }
    // The address of the columns of the last batch, which src/api.js reads
    // from the module's memory: the addresses of its codes (32-bit), values
    // (doubles), flags (a byte a row, as FlagsOf), text ends (32-bit) and
    // texts (each row's shown text or fault message, one after the other).
    std::uintptr_t ColumnsArea() const { return reinterpret_cast<std::uintptr_t>(&columns); }
    val RowBoxes(std::size_t row) const {
        return row < batch.size() ? BoxesOf(batch[row]) : val::array();
    }
    // Frees the last batch, once its columns are read.
    void ReleaseBatch() {
        std::vector<evalcalc::Outcome>().swap(batch);
        std::vector<std::int32_t>().swap(batchCodes);
        std::vector<double>().swap(batchValues);
        std::vector<std::uint8_t>().swap(batchFlags);
        std::vector<std::uint32_t>().swap(batchTextEnds);
        std::string().swap(batchTexts);
    }

  private:
    // After the memory ran out: whatever the evaluator holds for its caller
    // is freed, so that the others on the same module can go on.
    void GiveBack() {
        input.reset();
        inputSize = 0;
        std::vector<std::uint32_t>().swap(ends);
        ReleaseBatch();
    }

    static evalcalc::Settings MakeSettings(bool second, const std::string& separator) {
        evalcalc::Settings settings;
        settings.build = second ? evalcalc::Build::Second : evalcalc::Build::First;
        settings.decimalSeparator = separator;
        return settings;
    }

    struct Answer {
        double value = 0;
        std::int32_t code = 0;
        std::uint32_t flags = 0;
        std::uint32_t textAt = 0;
        std::uint32_t textSize = 0;
    };
    static_assert(sizeof(std::uintptr_t) == 4 && sizeof(Answer) == 24,
                  "src/api.js reads the answer area as a double and four 32-bit numbers");

    evalcalc::Context context;
    evalcalc::Outcome kept;
    std::unique_ptr<char[]> input;
    std::size_t inputSize = 0;
    std::vector<std::uint32_t> ends;
    Answer answer;
    struct Columns {
        std::uint32_t codes = 0;
        std::uint32_t values = 0;
        std::uint32_t flags = 0;
        std::uint32_t textEnds = 0;
        std::uint32_t texts = 0;
    };
    std::vector<evalcalc::Outcome> batch;
    std::vector<std::int32_t> batchCodes;
    std::vector<double> batchValues;
    std::vector<std::uint8_t> batchFlags;
    std::vector<std::uint32_t> batchTextEnds;
    std::string batchTexts;
    Columns columns;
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

// A failed line's hint: its column, a tab and its text; empty for none.
std::string HintOf(const std::string& text) {
    const evalcalc::Hint hint = evalcalc::HintFor(text);
    return hint.text.empty() ? std::string() : std::to_string(hint.column) + '\t' + hint.text;
}

// The library's table of codes, a row a line: code, name and description
// between tabs; the package makes its objects of it once.
std::string CodeTable() {
    std::string table;
    for (const evalcalc::CodeDescription& row : evalcalc::CodeDescriptions()) {
        table += std::to_string(static_cast<int>(row.code)) + '\t' + row.name + '\t' +
                 row.description + '\n';
    }
    return table;
}

// The library's descriptions of the built-in names, sorted by name, a row
// a line: name, argument, meaning and example between tabs (none of them
// holds a tab or a line break); the package makes its objects of it once.
std::string BuiltinTable() {
    std::string table;
    for (const evalcalc::BuiltinDescription& row : evalcalc::BuiltinDescriptions()) {
        table += row.name + '\t' + row.argument + '\t' + row.meaning + '\t' + row.example + '\n';
    }
    return table;
}

std::string DecimalSeparatorRule() {
    return evalcalc::kDecimalSeparatorRule;
}

}  // namespace

// evaluate()'s call into the engine as a plain export: a call through the
// class binding costs more checks and conversions than a short
// expression's answer takes to read.
extern "C" EMSCRIPTEN_KEEPALIVE int evalcalc_evaluate_input(std::uintptr_t evaluator,
                                                            std::size_t size) {
    return reinterpret_cast<Evaluator*>(evaluator)->EvaluateInput(size);
}

EMSCRIPTEN_BINDINGS(evalcalc) {
    emscripten::class_<Evaluator>("Evaluator")
        .constructor<bool, const std::string&>()
        .function("address", &Evaluator::Address)
        .function("inputArea", &Evaluator::InputArea)
        .function("answerArea", &Evaluator::AnswerArea)
        .function("keptBoxes", &Evaluator::KeptBoxes)
        .function("evaluateRows", &Evaluator::EvaluateRows)
        .function("endsArea", &Evaluator::EndsArea)
        .function("columnsArea", &Evaluator::ColumnsArea)
        .function("rowBoxes", &Evaluator::RowBoxes)
        .function("releaseBatch", &Evaluator::ReleaseBatch);
    emscripten::function("isDecimalSeparator", &IsSeparator);
    emscripten::function("formatNumber", &FormatNumber);
    emscripten::function("names", &Names);
    emscripten::function("version", &Version);
    emscripten::function("errorText", &ErrorText);
    emscripten::function("codeTable", &CodeTable);
    emscripten::function("hint", &HintOf);
    emscripten::function("builtinTable", &BuiltinTable);
    emscripten::function("decimalSeparatorRule", &DecimalSeparatorRule);
}
