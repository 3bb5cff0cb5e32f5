/*
 * Turns the command line into an Options value and holds the usage and help texts. ParseArguments
 * goes through the arguments once, from left to right: a flag found in the table sets its member,
 * anything else that does not begin with -- is kept as an expression, and the rest are options
 * handled one by one. The check that --table and --json are not both given waits until the loop is
 * over, so their order does not matter. The caller may rely on the options only after an answer of
 * true.
 */
#include "tools/CliOptions.h"

#include <evalcalc/evalcalc.hpp>

#include <array>

namespace evalcalc::cli {

namespace {

// No line break at the end, as main adds one after each text it prints.
constexpr std::string_view kUsage =
    "usage: eval-cli [--second-build] [--decimal=SEP] [--table | --json] [-i]\n"
    "                [--quiet] [--line-buffered] [EXPRESSION ...]\n"
    "       eval-cli --help | --version";

// The examples are run as written by the tests, each "$ " line against the
// lines that follow it.
constexpr std::string_view kHelp =
    "Evaluates each EXPRESSION, or each line of standard input when there is\n"
    "none, in one evaluator, and prints what the evaluator window's result\n"
    "field would show. On a terminal, with no EXPRESSION, it asks for lines\n"
    "with a prompt, line editing, history and completion of the built-in names.\n"
    "\n"
    "  --second-build    behave as eval-b: its number reading, randoms, faults\n"
    "  --decimal=SEP     decimal separator of the output (default: the locale's)\n"
    "  --table           print code<TAB>shown text<TAB>runtime-error boxes per line\n"
    "  --json            print one JSON object per line: code, text, value, boxes\n"
    "  -i, --interactive ask for lines with a prompt even when not on a terminal\n"
    "  --quiet           no banner in interactive mode\n"
    "  --line-buffered   write each answer at once, also into a pipe or a file\n"
    "  --help            print this help and exit\n"
    "  --version         print the version and exit\n"
    "  --                what follows is an expression, even if it begins with --\n"
    "\n"
    "Constants take a dummy argument, as in PI(0). Blank lines and lines that\n"
    "begin with # are skipped.\n"
    "\n"
    "Examples:\n"
    "  $ eval-cli '1+2+3+4+(1*2*3^(3-1)/18-1/2)'\n"
    "  10.5\n"
    "  $ eval-cli --decimal=, 'SIN(PI(0)/6)*3'\n"
    "  1,5\n"
    "  $ printf '2^10\\n2)\\n' | eval-cli --table\n"
    "  0\t1024\t\n"
    "  8\tError: Wrong bracket placement!\t\n"
    "\n"
    "Exit status: 0 when every expression evaluated without error, 1 when one\n"
    "did not, 2 for a usage error, 3 when the input could not be read or the\n"
    "output could not be written.";

// Ties an option's spelling to the member it sets, so that a switch without a value needs only a
// row in kFlags.
struct Flag {
    std::string_view name;
    bool Options::*field;
};

// The size must match the rows: a missing row would be filled with an empty name and a null member
// pointer, and an empty argument would then match it.
constexpr std::array<Flag, 6> kFlags{{
    {"--interactive", &Options::interactive},
    {"--quiet", &Options::quiet},
    {"--line-buffered", &Options::lineBuffered},
    {"--help", &Options::help},
    {"--version", &Options::version},
    {"-i", &Options::interactive},
}};

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

// Fills options as it goes, so after false they may be half set; problem is written only in that
// case.
bool ParseArguments(int argc, char** argv, Options& options, std::string& problem) {
    bool optionsEnded = false;
    bool tableGiven = false;
    bool jsonGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        bool isFlag = false;
        // Exact matches only, and tried first: this is where -i is caught before the rule below
        // would take it for an expression.
        for (const Flag& flag : kFlags) {
            if (!optionsEnded && argument == flag.name) {
                options.*flag.field = true;
                isFlag = true;
            }
        }
        if (isFlag) {
            continue;
        }
        // Expressions may begin with "-" (-2^2), so apart from -i only "--"
        // starts an option.
        if (optionsEnded || !argument.starts_with("--")) {
            options.expressions.emplace_back(argument);
        } else if (argument == "--") {
            // From here on even a second -- is an expression.
            optionsEnded = true;
        } else if (argument == "--second-build") {
            options.build = Build::Second;
        } else if (argument == "--table") {
            tableGiven = true;
        } else if (argument == "--json") {
            jsonGiven = true;
        } else if (argument == "--decimal") {
            problem = "option '--decimal' needs a value, as in --decimal=,";
            return false;
        } else if (argument.starts_with("--decimal=")) {
            // 10 is the length of "--decimal=", so "--decimal=," leaves ",". When the option is
            // repeated, the last one counts.
            options.decimal = std::string(argument.substr(10));
            options.decimalGiven = true;
            if (!IsDecimalSeparator(options.decimal)) {
                problem = "invalid decimal separator " + Quoted(options.decimal) +
                          ": one character expected";
                return false;
            }
        } else {
            // Only the message is still open: --quiet=1 gives the known name --quiet and "takes no
            // value", while --foo=1 is reported whole as unknown. Without a = the name is the
            // whole argument.
            const std::size_t equals = argument.find('=');
            const std::string_view name = argument.substr(0, equals);
            bool known = name == "--second-build" || name == "--table" || name == "--json";
            for (const Flag& flag : kFlags) {
                known = known || name == flag.name;
            }
            problem = known && equals != std::string_view::npos
                          ? "option " + Quoted(name) + " takes no value"
                          : "unknown option " + Quoted(argument);
            return false;
        }
    }
    if (tableGiven && jsonGiven) {
        problem = "options '--table' and '--json' exclude each other";
        return false;
    }
    options.format = tableGiven ? OutputFormat::Table
                     : jsonGiven ? OutputFormat::Json
                                 : OutputFormat::Plain;
    return true;
}

std::string_view UsageText() { return kUsage; }
std::string_view HelpText() { return kHelp; }

}  // namespace evalcalc::cli
