/*
 * Fills an Options value from argv and holds the usage and help texts. ParseArguments goes through
 * the arguments once, left to right: it tries one as a flag from kFlags, then as standard input,
 * then as an expression, and last as an option with a branch of its own. The first complaint ends
 * the walk, and what was stored before it stays in options. Nothing here prints or exits; the
 * caller gets a bool and the text of the problem.
 */
#include "cli/CliOptions.h"

#include <array>
#include <evalcalc/evalcalc.hpp>

namespace evalcalc::cli {

namespace {

// Option names stand here, in kHelp, and in kFlags or the branches of ParseArguments, so a new
// option has to be added to each by hand. Neither text ends with a line break.
constexpr std::string_view kUsage =
    "usage: eval-cli [--second-build] [--decimal=SEP] [--clock=TIME] [--table | --json]\n"
    "                [-i] [--quiet] [--line-buffered] [EXPRESSION | - ...]\n"
    "       eval-cli --list-names [--table] | -h | --help | -V | --version";

// The examples are run as written by the tests, each "$ " line against the
// lines that follow it.
constexpr std::string_view kHelp =
    "Evaluates each EXPRESSION, or each line of standard input when there is\n"
    "none or in the place of a \"-\", in one evaluator, and prints what the\n"
    "evaluator window's result field would show. On a terminal, with no\n"
    "EXPRESSION, it asks for lines with a prompt, line editing, history and\n"
    "completion of the built-in names; there \":help\" lists the names and\n"
    "\":help NAME\" tells what one does.\n"
    "\n"
    "  --second-build    behave as eval-b: its number reading, randoms, faults\n"
    "  --decimal=SEP     decimal separator of the output (default: the locale's);\n"
    "                    also as two arguments: --decimal SEP\n"
    "  --clock=TIME      the date and time functions read TIME, as in\n"
    "                    2024-02-29T13:45:30 or 2024-02-29T13:45:30.250,\n"
    "                    instead of the local time\n"
    "  --table           print code<TAB>shown text<TAB>maths reports<TAB>\n"
    "                    fault message for every line\n"
    "  --json            print one JSON object for every line: line, code, text,\n"
    "                    value, ok, boxes, fault, hint (man eval-cli: the schema)\n"
    "  -i, --interactive ask for lines with a prompt even when not on a terminal\n"
    "  --quiet           no banner in interactive mode\n"
    "  --line-buffered   write each answer at once, also into a pipe or a file\n"
    "  --list-names      print the built-in names, what each does and an example\n"
    "                    with its answer, and exit (with --table: tab-separated)\n"
    "  -h, --help        print this help and exit\n"
    "  -V, --version     print the version and exit\n"
    "  --                the rest are expressions (or -), even if they begin with -\n"
    "  -                 in the place of an EXPRESSION: each line of standard input\n"
    "\n"
    "Constants take a dummy argument, as in PI(0). In plain output blank lines\n"
    "and lines that begin with # are skipped; --table and --json answer every\n"
    "line, as the engine answers its text.\n"
    "\n"
    "Examples:\n"
    "  $ eval-cli '1+2+3+4+(1*2*3^(3-1)/18-1/2)'\n"
    "  10.5\n"
    "  $ eval-cli --decimal , 'SIN(PI(0)/6)*3'\n"
    "  1,5\n"
    "  $ printf '2^10\\n2)\\n' | eval-cli --table\n"
    "  0\t1024\t\t\n"
    "  8\tError: Wrong bracket placement!\t\t\n"
    "\n"
    "Exit status: 0 when every expression evaluated without error, 1 when one\n"
    "did not, 2 for a usage error, 3 when the input could not be read or the\n"
    "output could not be written.";

// An option without a value that sets one bool. The pointer to member lets a single loop set the
// right field. --second-build, --table and --json are handled apart, because they choose an enum
// value.
struct Flag {
    std::string_view name;
    bool Options::*field;
};

// -h and -V are no expressions (neither is a name), so they can be options
// beside the expressions that begin with "-".
constexpr std::array<Flag, 9> kFlags{{
    {"--interactive", &Options::interactive},
    {"--quiet", &Options::quiet},
    {"--line-buffered", &Options::lineBuffered},
    {"--help", &Options::help},
    {"--version", &Options::version},
    {"--list-names", &Options::listNames},
    {"-i", &Options::interactive},
    {"-h", &Options::help},
    {"-V", &Options::version},
}};

// Appended to a string rather than a literal put before a temporary, which
// gcc 12 at -O3 takes for an overlapping copy (-Wrestrict).
std::string Quoted(std::string_view text) {
    // Parentheses matter: with braces, 1 and the apostrophe would become two characters.
    // Apostrophes within text are not escaped, so the result suits messages, not a shell.
    std::string quoted(1, '\'');
    quoted.append(text);
    quoted += '\'';
    return quoted;
}

// The number of `count` digits at text[at], or -1 when one of them is not a
// digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    // There is no bounds check, so at + count must lie within text. "13" goes 0, 1, 13; a sign or
    // a space gives -1.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The month must be 1 to 12, since it is used as an index. February has 29 days in 2024 and 2000,
// but 28 in 1900, which divides by 100 and not by 400.
int DaysInMonth(int year, int month) {
    constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

std::optional<LocalTime> ParseClock(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS, then optionally .mmm
    constexpr std::string_view kPattern = "0000-00-00T00:00:00";
    // That is 19 characters, or 23 with a dot and three digits. Once the length is settled, the
    // fixed offsets used below lie inside text.
    if (text.size() != kPattern.size() && text.size() != kPattern.size() + 4) {
        return std::nullopt;
    }
    // A '0' in the pattern marks a digit's place, checked later by Digits. Other characters must
    // match exactly, so a space or a small "t" between date and time is refused.
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        if (kPattern[i] != '0' && text[i] != kPattern[i]) {
            return std::nullopt;
        }
    }
    LocalTime time;
    time.year = Digits(text, 0, 4);
    time.month = Digits(text, 5, 2);
    time.day = Digits(text, 8, 2);
    time.hour = Digits(text, 11, 2);
    time.minute = Digits(text, 14, 2);
    time.second = Digits(text, 17, 2);
    time.millisecond = 0;
    if (text.size() > kPattern.size()) {
        if (text[kPattern.size()] != '.') {
            return std::nullopt;
        }
        time.millisecond = Digits(text, kPattern.size() + 1, 3);
    }
    // Digits answers -1 for a field that is no number, and the lower bounds here catch it. Year
    // and millisecond need no upper bound, as four digits end at 9999 and three at 999. A second
    // of 60 is refused.
    const bool inRange = time.year >= 1 && time.month >= 1 && time.month <= 12 && time.day >= 1 &&
                         time.hour >= 0 && time.hour <= 23 && time.minute >= 0 &&
                         time.minute <= 59 && time.second >= 0 && time.second <= 59 &&
                         time.millisecond >= 0;
    // The range test has to come first: it keeps a month such as 13 from reaching the table in
    // DaysInMonth. 2023-02-29 fails here, as 29 > 28.
    if (!inRange || time.day > DaysInMonth(time.year, time.month)) {
        return std::nullopt;
    }
    return time;
}

namespace {

// Serves both spellings of --decimal. The separator is stored before it is checked, so a refused
// one stays in options; when the option is repeated, the last one wins.
bool TakeDecimal(std::string_view separator, Options& options, std::string& problem) {
    options.decimal = std::string(separator);
    options.decimalGiven = true;
    if (!IsDecimalSeparator(options.decimal)) {
        problem = "invalid decimal separator " + Quoted(options.decimal) + ": " +
                  evalcalc::kDecimalSeparatorRule;
        return false;
    }
    return true;
}

}  // namespace

// Expects options with its default values: flags are set but not cleared, and operands are
// appended to those already there. After false, options may be half filled.
bool ParseArguments(int argc, char** argv, Options& options, std::string& problem) {
    bool optionsEnded = false;
    // --table and --json are noted here and compared after the loop, so the conflict is found in
    // either order and repeating one of them does no harm.
    bool tableGiven = false;
    bool jsonGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        bool isFlag = false;
        for (const Flag& flag : kFlags) {
            // After "--" no name matches, so "-i" becomes an expression. The names in kFlags
            // differ, so going on after a match sets nothing else.
            if (!optionsEnded && argument == flag.name) {
                options.*flag.field = true;
                isFlag = true;
            }
        }
        if (isFlag) {
            continue;
        }
        // A lone "-" is standard input, also after "--": as an expression it
        // would only ever be a syntax error.
        if (argument == "-") {
            options.operands.push_back({"", true});
            continue;
        }
        // Expressions may begin with "-" (-2^2), so apart from the short
        // flags only "--" starts an option.
        if (optionsEnded || !argument.starts_with("--")) {
            // A short option that kFlags lacks, such as "-q", also ends up here as an expression
            // and not as a usage error.
            options.operands.push_back({std::string(argument), false});
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--second-build") {
            options.build = Build::Second;
        } else if (argument == "--table") {
            tableGiven = true;
        } else if (argument == "--json") {
            jsonGiven = true;
        } else if (argument == "--decimal") {
            if (i + 1 == argc) {
                problem = "option '--decimal' needs a value, as in --decimal=, or --decimal ,";
                return false;
            }
            // The next argument is the value whatever it looks like: in "--decimal --table" the
            // separator to be checked is "--table". Moving i keeps it from being read again.
            if (!TakeDecimal(argv[++i], options, problem)) {
                return false;
            }
        } else if (argument.starts_with("--decimal=")) {
            if (!TakeDecimal(argument.substr(10), options, problem)) {
                return false;
            }
        } else if (argument == "--clock") {
            problem = "option '--clock' needs a value, as in --clock=2024-02-29T13:45:30";
            return false;
        } else if (argument.starts_with("--clock=")) {
            options.clock = ParseClock(argument.substr(8));
            if (!options.clock) {
                problem = "invalid time " + Quoted(argument.substr(8)) +
                          " for --clock: a date and time YYYY-MM-DDTHH:MM:SS[.mmm] expected";
                return false;
            }
        } else {
            // Chooses the complaint. "--quiet=1" has the known name "--quiet" before its "=", so
            // it "takes no value"; "--quite" has no "=", the name is the whole argument, and it is
            // an "unknown option".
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
    options.format = tableGiven  ? OutputFormat::Table
                     : jsonGiven ? OutputFormat::Json
                                 : OutputFormat::Plain;
    return true;
}

std::string_view UsageText() {
    return kUsage;
}
std::string_view HelpText() {
    return kHelp;
}

}  // namespace evalcalc::cli
