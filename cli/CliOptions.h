#pragma once

#include <evalcalc/types.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace evalcalc::cli {

enum class OutputFormat { Plain, Table, Json };

// What eval-cli answers, in the order given: an expression from the command
// line, or every line of standard input ("-").
struct Operand {
    std::string expression;
    bool standardInput = false;
};

struct Options {
    Build build = Build::First;
    std::string decimal;
    bool decimalGiven = false;
    // The local time that the date and time functions read, instead of the
    // system clock.
    std::optional<LocalTime> clock;
    OutputFormat format = OutputFormat::Plain;
    bool interactive = false;
    bool quiet = false;
    bool lineBuffered = false;
    bool help = false;
    bool version = false;
    bool listNames = false;
    std::vector<Operand> operands;
};

// Reads the command line into options. On a usage error answers false with
// the one-line complaint (without the program's name) in problem.
bool ParseArguments(int argc, char** argv, Options& options, std::string& problem);

// Reads YYYY-MM-DDTHH:MM:SS or YYYY-MM-DDTHH:MM:SS.mmm (years 0001 to 9999,
// a day that the month has); nothing when the text is not one.
std::optional<LocalTime> ParseClock(std::string_view text);

std::string_view UsageText();
std::string_view HelpText();

}  // namespace evalcalc::cli
