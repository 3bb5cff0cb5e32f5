#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <evalcalc/evalcalc.hpp>

#include "tools/CliOptions.h"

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

// Writes answers in the chosen format and keeps track of write errors.
class AnswerWriter {
public:
    explicit AnswerWriter(OutputFormat format) : format(format) {}

    void Write(const Outcome& outcome);

    // The first write error's errno on standard output (0 for none). The
    // answers written so far must be flushed first to see every error.
    int WriteError();
    bool Failed() const { return writeError != 0; }
    void NoteWriteError(std::FILE* stream);

private:
    OutputFormat format;
    int writeError = 0;
    std::string line;
};

// Whether a line is skipped without an answer: blank (only spaces) or a
// comment that begins with "#".
bool IsSkipped(std::string_view line);

// Appends text as a JSON string with its quotes. Valid UTF-8 passes as it is;
// a byte that is not part of valid UTF-8 is read as its Latin-1 character.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace evalcalc::cli
