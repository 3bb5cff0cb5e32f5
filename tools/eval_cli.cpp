// eval-cli: the expression engine on the console. Evaluates each argument
// (or each line of standard input) in one evaluator, in order, and prints
// what the evaluator window's result field would show; on a terminal it
// asks for lines with a prompt, line editing and history.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

#include "platform/DecimalSeparator.h"
#include "tools/Answers.h"
#include "tools/CliOptions.h"
#include "tools/LineReader.h"
#if EVALCALC_WITH_TERMINAL
#include "tools/Interactive.h"
#endif

namespace {

using namespace evalcalc;
using namespace evalcalc::cli;

constexpr int kExitUsage = 2;
constexpr int kExitInputOutput = 3;

// Answers go out in large blocks into pipes and files, and line by line to
// a terminal or when asked to (a co-process that waits for each answer).
void ChooseBuffering(const Options& options) {
    static char outputBuffer[64 * 1024];
    static char errorBuffer[16 * 1024];
    if (options.lineBuffered) {
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    } else if (!::isatty(STDOUT_FILENO)) {
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    }
    if (!options.lineBuffered && !::isatty(STDERR_FILENO)) {
        std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
    }
}

#if EVALCALC_WITH_TERMINAL
std::string Banner(const Options& options, const LineEvaluator& evaluator) {
    return std::string("eval-cli ") + EVALCALC_VERSION + ", " +
           (options.build == Build::First ? "first" : "second") + " build, decimal separator \"" +
           evaluator.DecimalSeparator() + "\" (Ctrl+D or quit to leave)";
}
#endif

// The built-in names, what each does and an example with its answer in this
// run's build, separator and clock: as columns, or tab-separated with
// --table (scripts/make-names-doc.sh makes docs/names.md of that).
void ListNames(LineEvaluator& evaluator, const Options& options) {
    for (const BuiltinDescription& name : BuiltinDescriptions()) {
        const Outcome answer = evaluator.Evaluate(name.example);
        if (options.format == OutputFormat::Table) {
            std::printf("%s\t%s\t%s\t%s\t%s\n", name.name.c_str(), name.argument.c_str(),
                        name.meaning.c_str(), name.example.c_str(), answer.text.c_str());
        } else {
            const std::string call = name.name + "(" + (name.argument == "x" ? "x" : "0") + ")";
            std::printf("%-12s %-52s %s = %s\n", call.c_str(), name.meaning.c_str(),
                        name.example.c_str(), answer.text.c_str());
        }
    }
}

// Reads standard input to its end; false on a read error.
bool EvaluateInput(LineEvaluator& evaluator, AnswerWriter& writer, bool& allSucceeded) {
    LineReader reader(STDIN_FILENO);
    std::string_view line;
    while (!writer.Failed() && reader.Next(line)) {
        if (IsSkipped(line)) {
            continue;
        }
        const Outcome outcome = evaluator.Evaluate(line);
        allSucceeded = allSucceeded && !outcome.faultEscaped && outcome.code == 0;
        writer.Write(outcome);
    }
    if (reader.ReadError() != 0) {
        std::fprintf(stderr, "eval-cli: cannot read standard input: %s\n",
                     std::strerror(reader.ReadError()));
        return false;
    }
    return true;
}

// Standard output must have taken every byte; a reader that went away
// (EPIPE) is no news to report.
int FinalStatus(AnswerWriter& writer, int status) {
    const int error = writer.WriteError();
    if (error != 0) {
        if (error != EPIPE) {
            std::fprintf(stderr, "eval-cli: cannot write standard output: %s\n",
                         std::strerror(error));
        }
        status = kExitInputOutput;
    }
    std::fflush(stderr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string problem;
    if (!ParseArguments(argc, argv, options, problem)) {
        std::fprintf(stderr, "eval-cli: %s\n%.*s\n", problem.c_str(),
                     static_cast<int>(UsageText().size()), UsageText().data());
        return kExitUsage;
    }
    // A closed pipe shows as EPIPE on the write, so that the exit status
    // can say that the output was cut short.
    std::signal(SIGPIPE, SIG_IGN);
    ChooseBuffering(options);
    AnswerWriter writer(options.format);
    if (options.help) {
        std::printf("%.*s\n\n%.*s\n", static_cast<int>(UsageText().size()), UsageText().data(),
                    static_cast<int>(HelpText().size()), HelpText().data());
        return FinalStatus(writer, 0);
    }
    if (options.version) {
        std::printf("eval-cli %s\n", EVALCALC_VERSION);
        return FinalStatus(writer, 0);
    }
#if !EVALCALC_WITH_TERMINAL
    if (options.interactive) {
        std::fprintf(stderr, "eval-cli: interactive mode (-i) is not available in this build\n");
        return kExitUsage;
    }
#endif
    ClockSource clock;
    if (options.clock) {
        clock = [time = *options.clock] { return time; };
    }
    LineEvaluator evaluator(options.build,
                            options.decimalGiven ? options.decimal : UserDecimalSeparator(),
                            std::move(clock));
    if (options.listNames) {
        ListNames(evaluator, options);
        return FinalStatus(writer, 0);
    }
    bool allSucceeded = true;
    for (const auto& expression : options.expressions) {
        if (writer.Failed()) {
            break;
        }
        const Outcome outcome = evaluator.Evaluate(expression);
        allSucceeded = allSucceeded && !outcome.faultEscaped && outcome.code == 0;
        writer.Write(outcome);
    }
#if EVALCALC_WITH_TERMINAL
    const bool interactive = options.interactive || (options.expressions.empty() &&
                                                      ::isatty(STDIN_FILENO) &&
                                                      ::isatty(STDOUT_FILENO));
    if (interactive) {
        // Mistakes typed at the prompt were answered there; they do not
        // make the session a failure.
        RunInteractive(evaluator, writer, options, Banner(options, evaluator));
        return FinalStatus(writer, 0);
    }
#endif
    if (options.expressions.empty() && !EvaluateInput(evaluator, writer, allSucceeded)) {
        return FinalStatus(writer, kExitInputOutput);
    }
    return FinalStatus(writer, allSucceeded ? 0 : 1);
}
