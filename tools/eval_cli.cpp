// eval-cli: the expression engine for scripts and tests. Evaluates each
// argument (or each line of standard input) in one Evaluator, in order, and
// prints what the evaluator window's result field would show.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Evaluator.h"
#include "platform/DecimalSeparator.h"
#include "runtime/Faults.h"
#include "runtime/LocaleSettings.h"
#include "runtime/MessageBox.h"
#include "runtime/NumberFormat.h"
#include "runtime/RuntimeErrors.h"

namespace {

using namespace evalcalc;

constexpr std::string_view kUsage =
    "usage: eval-cli [--second-build] [--decimal=SEP] [--table] [EXPRESSION ...]\n"
    "       eval-cli --help | --version";

constexpr std::string_view kHelp =
    "Evaluates each EXPRESSION, or each line of standard input when there is\n"
    "none, in one evaluator, and prints what the evaluator window's result\n"
    "field would show.\n"
    "\n"
    "  --second-build  behave as eval-b: its number reading, random sequence and\n"
    "                  maths faults\n"
    "  --decimal=SEP   decimal separator of the output (default: the locale's)\n"
    "  --table         print code<TAB>shown text<TAB>runtime-error boxes per line\n"
    "  --help          print this help and exit\n"
    "  --version       print the version and exit\n"
    "  --              what follows is an expression, even if it begins with --\n"
    "\n"
    "Exit status: 0 when every expression evaluated without error, 1 when one\n"
    "did not, 2 for an unknown option.";

struct Options {
    Build build = Build::First;
    std::string decimal;
    bool decimalGiven = false;
    bool table = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> expressions;
};

bool ParseArguments(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Expressions may begin with "-" (-2^2), so only "--" starts an option.
        if (optionsEnded || !argument.starts_with("--")) {
            options.expressions.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--second-build") {
            options.build = Build::Second;
        } else if (argument == "--table") {
            options.table = true;
        } else if (argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument.starts_with("--decimal=")) {
            options.decimal = std::string(argument.substr(10));
            options.decimalGiven = true;
        } else {
            return false;
        }
    }
    return true;
}

// Evaluates one expression and prints its line; answers whether it ended
// with code 0.
bool EvaluateOne(Evaluator& evaluator, const std::string& expression, const Options& options,
                 std::vector<std::string>& boxes) {
    boxes.clear();
    std::string code;
    std::string shown;
    bool succeeded = false;
    try {
        const double result = evaluator.Evaluate(expression, true);
        code = std::to_string(evaluator.ErrorCode());
        if (evaluator.ErrorCode() != errNone) {
            shown = evaluator.ErrorText();
        } else {
            shown = FormatNumber(result, DecimalSeparator());
            succeeded = true;
        }
    } catch (const PlatformError& fault) {
        code = "fault";
        shown = fault.what();
        if (!options.table) {
            std::cerr << WithFullStop(fault.what()) << '\n';
            shown.clear();
        }
    }
    if (options.table) {
        std::string joined;
        for (const auto& box : boxes) {
            joined += (joined.empty() ? "" : "|") + box;
        }
        std::cout << code << '\t' << shown << '\t' << joined << '\n';
    } else {
        for (const auto& box : boxes) {
            std::cerr << box << '\n';
        }
        std::cout << shown << '\n';
    }
    return succeeded;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::cerr << kUsage << '\n';
        return 2;
    }
    if (options.help) {
        std::cout << kUsage << "\n\n" << kHelp << '\n';
        return 0;
    }
    if (options.version) {
        std::cout << "eval-cli " << EVALCALC_VERSION << '\n';
        return 0;
    }
    SetProgramBuild(options.build);
    SetDecimalSeparator(options.decimalGiven ? options.decimal : UserDecimalSeparator());

    std::vector<std::string> boxes;
    SetRuntimeErrorReporter([&boxes](const std::string& text) { boxes.push_back(text); });

    Evaluator evaluator(options.build);
    bool allSucceeded = true;
    if (!options.expressions.empty()) {
        for (const auto& expression : options.expressions) {
            allSucceeded = EvaluateOne(evaluator, expression, options, boxes) && allSucceeded;
        }
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            allSucceeded = EvaluateOne(evaluator, line, options, boxes) && allSucceeded;
        }
    }
    return allSucceeded ? 0 : 1;
}
