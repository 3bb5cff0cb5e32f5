#pragma once

#include <evalcalc/evalcalc.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/LineReader.h"
#include "cli/OutputChannel.h"

namespace evalcalc::cli {

// The one place where eval-cli meets the engine: a context of the engine
// library, made with the program's build and decimal separator. An empty
// clock reads the system's local time.
class LineEvaluator {
  public:
    LineEvaluator(Build build, const std::string& decimalSeparator, ClockSource clock = {});
    ~LineEvaluator();
    LineEvaluator(const LineEvaluator&) = delete;
    LineEvaluator& operator=(const LineEvaluator&) = delete;

    Outcome Evaluate(std::string_view line) { return context.Evaluate(line); }
    // Evaluates in a new context with this one's settings, so that this
    // one's random draws and last number stay as they are: for examples
    // shown in the middle of a session.
    Outcome EvaluateApart(std::string_view line) const {
        return Context(context.CurrentSettings()).Evaluate(line);
    }
    const std::string& DecimalSeparator() const { return context.DecimalSeparator(); }

  private:
    Context context;
};

// The code that --table and --json give a line that memory did not suffice
// for: the library's own status for memory running out.
inline constexpr int kOutOfMemoryCode = EVALCALC_ERROR_OUT_OF_MEMORY;

// Writes answers in the chosen format to an output channel, standard output
// unless told otherwise (diagnostics to StandardError()), and keeps track of
// write errors. lineNumber is the 1-based number of the input line that the
// answer belongs to; --json writes it, the other formats leave it out.
class AnswerWriter {
  public:
    explicit AnswerWriter(OutputFormat format, OutputChannel& output = StandardOutput())
        : format(format), output(output) {}

    OutputFormat Format() const { return format; }
    // line: the text answered, of which a failed line's hint is made.
    void Write(const Outcome& outcome, std::size_t lineNumber, std::string_view line);
    // The answer to a line that memory did not suffice for: an empty text
    // (in --table and --json the code kOutOfMemoryCode), so that answer N
    // still belongs to line N, and "eval-cli: out of memory" on standard
    // error. Allocates nothing.
    void WriteOutOfMemory(std::size_t lineNumber);
    // Text other than answers (banner, help) in order with them.
    void WriteText(std::string_view text);

    // The first write error's errno on standard output (0 for none); sends
    // what is buffered first, so that every error shows.
    int WriteError();
    bool Failed() const;

  private:
    OutputFormat format;
    OutputChannel& output;
    std::string line;
};

// Evaluates one line and writes its answer; memory running out costs that
// line its answer (WriteOutOfMemory), not the run. True when it evaluated
// without error.
bool AnswerLine(LineEvaluator& evaluator, AnswerWriter& writer, std::string_view line,
                std::size_t lineNumber);

// Whether a line is skipped without an answer in plain output: blank (only
// spaces) or a comment that begins with "#". Machine output (--table,
// --json) skips nothing: every line gets the engine's answer to its text, so
// that answer N belongs to line N.
bool IsSkipped(std::string_view line);
bool IsSkipped(OutputFormat format, std::string_view line);

// Answers every line that the reader hands out until its end or a write
// error; lineNumber counts the lines read (skipped ones too) and is left at
// the last one. allSucceeded turns false for a line that did not evaluate
// without error, other than a blank or # line (IsSkipped), which machine
// output answers but which counts neither way.
void AnswerLines(LineReader& reader, LineEvaluator& evaluator, AnswerWriter& writer,
                 std::size_t& lineNumber, bool& allSucceeded);

// Appends text as a JSON string with its quotes. Valid UTF-8 passes as it is;
// a byte that is not part of valid UTF-8 is read as its Latin-1 character.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace evalcalc::cli
