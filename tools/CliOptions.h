#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <evalcalc/types.hpp>

namespace evalcalc::cli {

enum class OutputFormat { Plain, Table, Json };

struct Options {
    Build build = Build::First;
    std::string decimal;
    bool decimalGiven = false;
    OutputFormat format = OutputFormat::Plain;
    bool interactive = false;
    bool quiet = false;
    bool lineBuffered = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> expressions;
};

// Reads the command line into options. On a usage error answers false with
// the one-line complaint (without the program's name) in problem.
bool ParseArguments(int argc, char** argv, Options& options, std::string& problem);

// Whether text is exactly one character: one code point in UTF-8.
bool IsOneCharacter(std::string_view text);

std::string_view UsageText();
std::string_view HelpText();

}  // namespace evalcalc::cli
