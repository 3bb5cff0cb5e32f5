#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <evalcalc/evalcalc.hpp>

#include "tools/CliOptions.h"

namespace evalcalc::cli {

// Everything one evaluation produced, as the console shows it.
struct LineOutcome {
    int code = 0;
    // What the evaluator's result field shows; empty after a fault.
    std::string text;
    double value = 0;
    // The maths run time's reports ("pow: OVERFLOW error"), in order.
    std::vector<std::string> boxes;
    // The outermost sum's overflow left the evaluation; faultMessage is
    // what the window's error box would say.
    bool faultEscaped = false;
    std::string faultMessage;
};

// The one place where eval-cli meets the engine: a context of the engine
// library, made with the program's build and the separator in force when
// the evaluator is made. An empty clock reads the system's local time.
class LineEvaluator {
public:
    explicit LineEvaluator(Build build, ClockSource clock = {});
    ~LineEvaluator();
    LineEvaluator(const LineEvaluator&) = delete;
    LineEvaluator& operator=(const LineEvaluator&) = delete;

    LineOutcome Evaluate(std::string_view line);

private:
    Context context;
};

// Writes answers in the chosen format and keeps track of write errors.
class AnswerWriter {
public:
    explicit AnswerWriter(OutputFormat format) : format(format) {}

    void Write(const LineOutcome& outcome);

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
