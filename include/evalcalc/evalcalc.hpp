#pragma once

// The expression engine of eval and eval-b as a C++ library. A Context holds
// every choice an evaluation depends on; an evaluation returns an Outcome
// and throws nothing of its own. Nothing is process-wide: two contexts never
// see each other, and contexts in different threads evaluate at the same
// time (one context is used by one thread at a time).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#if __cplusplus >= 202002L
#include <span>
#endif

#include <evalcalc/evalcalc.h>

#include <evalcalc/types.hpp>

namespace evalcalc {

// The error codes of an outcome; a code is the last one assigned during
// the evaluation.
enum class ErrorCode : int {
    None = 0,
    DecimalSeparator = 1,  // "Error: Wrong decimal separator placement!"
    Syntax = 2,            // "Error: Wrong syntax!"
    SignOrBracket = 4,     // "Error: Wrong sign or bracket placement!"
    Bracket = 8,           // "Error: Wrong bracket placement!"
    Fault = 16,            // a floating-point fault inside a term; no text of its own
};

// Every outcome code with its name and meaning: one table for every face
// (C, C++, Python, JavaScript, eval-cli), in the order of the codes.
struct CodeDescription {
    ErrorCode code;
    const char* name;         // "SYNTAX", as EVALCALC_CODE_SYNTAX
    const char* description;  // "wrong syntax"
};
EVALCALC_API const std::vector<CodeDescription>& CodeDescriptions();

enum class BoxKind {
    // A first-build maths report ("sqrt: DOMAIN error"); the programs caption
    // it with their file name and an error icon.
    RuntimeError,
    // "Eval Result" ("Result: 5", warning icon) and "Eval Error" (the error
    // text, error icon): raised only by an evaluation that is not silent.
    Result,
    Error,
};

// A box kind's one spelling in every face (C++, Python, JavaScript, the
// docs): "runtime_error", "result" or "error", as EVALCALC_BOX_RUNTIME_ERROR,
// _RESULT and _ERROR read in lower case.
EVALCALC_API const char* BoxKindName(BoxKind kind);

struct Box {
    BoxKind kind = BoxKind::RuntimeError;
    std::string caption;  // "Eval Result", "Eval Error"; empty for a runtime error
    std::string text;
    BoxIcon icon = BoxIcon::Error;
};

struct Outcome {
    // 0, or the error code 1, 2, 4, 8 or 16 (the last one assigned; see
    // ErrorCode).
    int code = 0;
    // What the evaluator window shows: the number with the context's decimal
    // separator, or the error text. Empty when a fault escaped.
    std::string text;
    // The number shown; not-a-number when the outcome is not a number (an
    // error code, or an escaped fault).
    double value = 0;
    // The boxes raised, in order; empty when the context has a box sink.
    std::vector<Box> boxes;
    // An overflow of the outermost sum leaves the evaluation as a fault,
    // which the programs show in their error box with this message
    // ("Floating point overflow").
    bool faultEscaped = false;
    std::string faultMessage;

    // Whether the line answered a number (NAN and INF among them): code 0
    // and no escaped fault. value is then the number, and otherwise NaN.
    bool Ok() const { return code == 0 && !faultEscaped; }
};

// The parts of an outcome that an evaluation fills in besides its code,
// value and faultEscaped, which it always gives; what is left out stays
// empty. A batch that needs codes and values alone then neither formats
// each number nor keeps its boxes. Flags, combined with |.
enum OutcomeColumns : unsigned {
    kOutcomeText = 1,   // text
    kOutcomeBoxes = 2,  // boxes (a box sink gets every box regardless)
    kOutcomeFault = 4,  // faultMessage
    kOutcomeAll = 7,
};

// Receives each box as it is raised, instead of the outcome.
using BoxSink = std::function<void(const Box& box)>;

struct Settings {
    Build build = Build::First;
    // The decimal separator of shown texts: exactly one character (UTF-8)
    // that IsDecimalSeparator allows; any other is refused with
    // std::invalid_argument.
    std::string decimalSeparator = ".";
    // Empty: boxes are collected into each outcome.
    BoxSink boxSink;
    // Empty: the system clock in the local time zone.
    ClockSource clock;
};

class EVALCALC_API Context {
  public:
    explicit Context(Build build = Build::First);
    explicit Context(Settings settings);
    ~Context();
    // Moving, assigning, SetBoxSink and SetClockSource throw
    // std::logic_error when called from inside the context's own evaluation
    // (its box sink or clock): they would free what that evaluation runs.
    Context(Context&&);
    Context& operator=(Context&&);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Evaluates one line of text (UTF-8; a character beyond Latin-1 reads
    // as "?", a byte that is not UTF-8 as the Latin-1 character of that
    // byte). Not silent: raises the "Eval Result" or "Eval Error" box too.
    //
    // Throws nothing of its own, with three exceptions: std::logic_error
    // when called on a context that was moved from (a moved-from context is
    // empty: it can be assigned to or destroyed, and every other call
    // refuses with std::logic_error), std::logic_error when called again on
    // the same context from inside its own evaluation (from its box sink or
    // clock), and whatever the context's own box sink or clock throws,
    // which leaves Evaluate unchanged.
    Outcome Evaluate(std::string_view text, bool silent = true);
    // The same with only the parts of the outcome that columns names
    // (OutcomeColumns) filled in; the evaluation itself, its boxes to a box
    // sink included, is the same.
    Outcome Evaluate(std::string_view text, bool silent, unsigned columns);

    // Evaluates count texts silently, one outcome per text in order.
    // threads <= 1: on this context, exactly as a loop of Evaluate (random
    // draws and the last number carry on from one text to the next).
    // threads > 1: the texts are cut into parts = BatchParts(count, threads)
    // contiguous parts (part p holds rows p*count/parts up to
    // (p+1)*count/parts), each evaluated on a thread of its own by a new context with
    // this one's settings (CurrentSettings); this context is left as it
    // was. Each part's random sequences then start afresh, so "RND" answers
    // as in a new context at the start of each part, and the clock source
    // is read from several threads at once. A context with a box sink
    // evaluates the whole batch itself, on the calling thread, so that the
    // sink is never called from two threads.
    std::vector<Outcome> EvaluateMany(const std::string_view* texts, std::size_t count,
                                      int threads = 1);
#if __cplusplus >= 202002L
    std::vector<Outcome> EvaluateMany(std::span<const std::string_view> texts, int threads = 1) {
        return EvaluateMany(texts.data(), texts.size(), threads);
    }
#endif

    // The settings a new context takes to evaluate as this one does: build,
    // decimal separator, box sink and clock source (not the random
    // sequences nor the last number).
    Settings CurrentSettings() const;

    Build GetBuild() const;
    const std::string& DecimalSeparator() const;
    void SetDecimalSeparator(std::string separator);
    void SetBoxSink(BoxSink sink);
    void SetClockSource(ClockSource clock);
    // Both random sequences back to their start, as in a new context.
    void ResetRandomSequences();

  private:
    struct State;
    State& Live() const;
    std::unique_ptr<State> state;
};

// How many contiguous parts EvaluateMany cuts count texts into on threads
// threads: min(threads, count, the processors), at least 1. More threads
// than processors would only wait for each other.
EVALCALC_API std::size_t BatchParts(std::size_t count, int threads);

#if __cplusplus >= 202002L
// Where EvaluateInBlocks hands over a batch's outcomes: rows [first, first +
// block.size()) of part part, a block of at most 1,024 rows at a time, in
// order within a part. It may move the outcomes out. What it throws stops
// every part after its current block and leaves EvaluateInBlocks.
using BatchBlockSink =
    std::function<void(std::size_t part, std::size_t first, std::span<Outcome> block)>;

// EvaluateMany's work with the outcomes handed over as they are made, so
// that a caller converts one block while the engine evaluates the next, and
// other parts, on other threads. On context: one part (0), on the calling
// thread, exactly as a loop of Evaluate.
EVALCALC_API void EvaluateInBlocks(Context& context, std::span<const std::string_view> texts,
                                   const BatchBlockSink& sink);
// On new contexts with settings: the rows cut into BatchParts(texts.size(),
// threads) parts as EvaluateMany cuts them, part 0 on the calling thread and
// each other part on a thread of its own, all joined before it returns. The
// sink is called from every part's thread (one call at a time per part), and
// so are the settings' box sink and clock.
EVALCALC_API void EvaluateInBlocks(const Settings& settings,
                                   std::span<const std::string_view> texts, int threads,
                                   const BatchBlockSink& sink);
// Both with only the parts of each outcome that columns names
// (OutcomeColumns); the two above fill in every part.
EVALCALC_API void EvaluateInBlocks(Context& context, std::span<const std::string_view> texts,
                                   unsigned columns, const BatchBlockSink& sink);
EVALCALC_API void EvaluateInBlocks(const Settings& settings,
                                   std::span<const std::string_view> texts, int threads,
                                   unsigned columns, const BatchBlockSink& sink);
#endif

// Whether a text can be a decimal separator: exactly one well-formed UTF-8
// character, a punctuation mark or symbol (Unicode's general categories P
// and S) that is not a bracket nor one of + - * / ^.
EVALCALC_API bool IsDecimalSeparator(std::string_view separator);
// The rule in words, the text with which every face refuses a separator.
constexpr const char* kDecimalSeparatorRule = EVALCALC_DECIMAL_SEPARATOR_RULE;

// The built-in names (functions and constants) in their order of
// comparison: "ABS", "ATN", ..., "ZERO".
EVALCALC_API const std::vector<std::string>& BuiltinNames();

// Advice on a line whose outcome is an error: the column (from 1, in
// characters) where the first spelling starts that this language writes
// otherwise, and what to write instead ("write SQR(x) for sqrt(", "a sign
// after an operator needs brackets: write *(-3) for *-3"), or where a
// bracket stays open or closes nothing. Column 0 and no text when it
// recognises nothing. It reads the text alone: the outcome stays as it is.
struct Hint {
    std::size_t column = 0;
    std::string text;
};
EVALCALC_API Hint HintFor(std::string_view text);

// What a built-in name does, for people.
struct BuiltinDescription {
    std::string name;      // "SQR"
    std::string argument;  // "x", or "ignored" (the constants, clock and random names: PI(0))
    std::string meaning;   // "square root of x"
    std::string example;   // "SQR(2)"
};

// One description per built-in name, sorted by name (as eval-cli lists them).
EVALCALC_API const std::vector<BuiltinDescription>& BuiltinDescriptions();

// The programs' number text: 15 significant digits, "NAN", "INF", "-INF",
// the exponent form outside 1E-4 .. 1E15. Throws std::invalid_argument for a
// separator that IsDecimalSeparator refuses.
EVALCALC_API std::string FormatNumber(double value, std::string_view decimalSeparator = ".");

// The message for an error code; empty for 0, 16 and unknown codes.
EVALCALC_API std::string ErrorText(int code);

// The project's version, EVALCALC_VERSION_TEXT: "1.0.0.0".
EVALCALC_API const char* Version();

}  // namespace evalcalc
