#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <evalcalc/evalcalc.hpp>

#include "cli/CliOptions.h"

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
    const std::string& DecimalSeparator() const { return context.DecimalSeparator(); }

private:
    Context context;
};

// Writes answers in the chosen format to StandardOutput() (diagnostics to
// StandardError()) and keeps track of write errors.
class AnswerWriter {
public:
    explicit AnswerWriter(OutputFormat format) : format(format) {}

    void Write(const Outcome& outcome);
    // The answer to a line that memory did not suffice for: an empty text
    // (in --table and --json the code "memory"), so that answer N still
    // belongs to line N, and "eval-cli: out of memory" on standard error.
    // Allocates nothing.
    void WriteOutOfMemory();
    // Text other than answers (banner, help) in order with them.
    void WriteText(std::string_view text);

    // The first write error's errno on standard output (0 for none); sends
    // what is buffered first, so that every error shows.
    int WriteError();
    bool Failed() const;

private:
    OutputFormat format;
    std::string line;
};

// Evaluates one line and writes its answer; memory running out costs that
// line its answer (WriteOutOfMemory), not the run. True when it evaluated
// without error.
bool AnswerLine(LineEvaluator& evaluator, AnswerWriter& writer, std::string_view line);

// Whether a line is skipped without an answer: blank (only spaces) or a
// comment that begins with "#".
bool IsSkipped(std::string_view line);

// Appends text as a JSON string with its quotes. Valid UTF-8 passes as it is;
// a byte that is not part of valid UTF-8 is read as its Latin-1 character.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace evalcalc::cli
