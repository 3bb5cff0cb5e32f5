// eval-cli: the expression engine on the console. Evaluates each argument
// (or each line of standard input) in one evaluator, in order, and prints
// what the evaluator window's result field would show; on a terminal it
// asks for lines with a prompt, line editing and history.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "cli/Answers.h"
#include "cli/CliOptions.h"
#include "cli/LineReader.h"
#include "platform/DecimalSeparator.h"
#if EVALCALC_WITH_TERMINAL
#include "cli/Interactive.h"
#elif EVALCALC_PLAIN_PROMPT
#include "cli/PromptLoop.h"
#endif
#include "cli/OutputChannel.h"
#include "cli/SystemCalls.h"

namespace {

using namespace evalcalc;
using namespace evalcalc::cli;

constexpr int kExitUsage = 2;
constexpr int kExitInputOutput = 3;

// Answers go out in large blocks into pipes and files, and line by line to
// a terminal or when asked to (a co-process that waits for each answer).
void ChooseBuffering(const Options& options) {
    StandardOutput().SetLineMode(options.lineBuffered || ::isatty(STDOUT_FILENO));
    StandardError().SetLineMode(options.lineBuffered || ::isatty(STDERR_FILENO));
}

void Complain(const std::string& message) {
    StandardError().Write("eval-cli: " + message + "\n");
}

#if EVALCALC_WITH_TERMINAL || EVALCALC_PLAIN_PROMPT
std::string Banner(const Options& options, const LineEvaluator& evaluator) {
    return std::string("eval-cli ") + EVALCALC_VERSION + ", " +
           (options.build == Build::First ? "first" : "second") + " build, decimal separator \"" +
           evaluator.DecimalSeparator() + "\" (" + kEndOfInputKeys + " or quit to leave)";
}
#endif

// text, with spaces behind it up to width bytes, as printf's "%-*s" pads.
std::string PaddedTo(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// The built-in names, what each does and an example with its answer in this
// run's build, separator and clock: as columns, or tab-separated with
// --table (scripts/make-names-doc.sh makes docs/names.md of that). Through
// the writer like the answers, so that a failed write gives their status.
void ListNames(LineEvaluator& evaluator, AnswerWriter& writer, const Options& options) {
    for (const BuiltinDescription& name : BuiltinDescriptions()) {
        const Outcome answer = evaluator.Evaluate(name.example);
        if (options.format == OutputFormat::Table) {
            writer.WriteText(name.name + '\t' + name.argument + '\t' + name.meaning + '\t' +
                             name.example + '\t' + answer.text + '\n');
        } else {
            // Two lines a name keep the list within 80 columns.
            const std::string call = name.name + "(" + (name.argument == "x" ? "x" : "0") + ")";
            writer.WriteText(PaddedTo(call, 12) + ' ' + name.meaning + '\n' + std::string(13, ' ') +
                             name.example + " = " + answer.text + '\n');
        }
        if (writer.Failed()) {
            return;
        }
    }
}

// Answers standard input to its end, numbering its lines on from
// lineNumber; false on a read error.
bool AnswerStandardInput(LineEvaluator& evaluator, AnswerWriter& writer, std::size_t& lineNumber,
                         bool& allSucceeded) {
    LineReader reader(STDIN_FILENO);
    AnswerLines(reader, evaluator, writer, lineNumber, allSucceeded);
    if (reader.ReadError() != 0) {
        Complain(std::string("cannot read standard input: ") + std::strerror(reader.ReadError()));
        return false;
    }
    return true;
}

// Standard output must have taken every byte; a reader that went away
// (EPIPE) is no news to report. A diagnostic that standard error did not
// take is a failed write too: the run's status is then all that can tell.
int FinalStatus(AnswerWriter& writer, int status) {
    const int error = writer.WriteError();
    if (error != 0) {
        if (error != EPIPE) {
            Complain(std::string("cannot write standard output: ") + std::strerror(error));
        }
        status = kExitInputOutput;
    }
    if (!StandardError().Flush()) {
        status = kExitInputOutput;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    UseBinaryStandardStreams();
    Options options;
    std::string problem;
    if (!ParseArguments(argc, argv, options, problem)) {
        std::fprintf(stderr, "eval-cli: %s\n%.*s\n", problem.c_str(),
                     static_cast<int>(UsageText().size()), UsageText().data());
        return kExitUsage;
    }
    // A closed pipe shows as EPIPE on the write, so that the exit status
    // can say that the output was cut short. Windows has no such signal:
    // there the write fails all the same.
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
    ChooseBuffering(options);
    AnswerWriter writer(options.format);
    if (options.help) {
        writer.WriteText(std::string(UsageText()) + "\n\n" + std::string(HelpText()) + "\n");
        return FinalStatus(writer, 0);
    }
    if (options.version) {
        writer.WriteText(std::string("eval-cli ") + EVALCALC_VERSION + "\n");
        return FinalStatus(writer, 0);
    }
#if !EVALCALC_WITH_TERMINAL && !EVALCALC_PLAIN_PROMPT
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
        ListNames(evaluator, writer, options);
        return FinalStatus(writer, 0);
    }
    bool allSucceeded = true;
    // Each expression is one line of the run's input, and so is each line
    // of standard input, in their order: --json numbers them so.
    std::size_t lineNumber = 0;
    for (const Operand& operand : options.operands) {
        if (writer.Failed()) {
            break;
        }
        if (operand.standardInput) {
            if (!AnswerStandardInput(evaluator, writer, lineNumber, allSucceeded)) {
                return FinalStatus(writer, kExitInputOutput);
            }
            continue;
        }
        ++lineNumber;
        allSucceeded =
            AnswerLine(evaluator, writer, operand.expression, lineNumber) && allSucceeded;
    }
#if EVALCALC_WITH_TERMINAL || EVALCALC_PLAIN_PROMPT
    const bool interactive =
        options.interactive ||
        (options.operands.empty() && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO));
    if (interactive) {
        // Mistakes typed at the prompt were answered there; they do not
        // make the session a failure.
#if EVALCALC_WITH_TERMINAL
        const bool read = RunInteractive(evaluator, writer, options, Banner(options, evaluator));
#else
        const bool read = RunPlainPrompt(evaluator, writer, options, Banner(options, evaluator));
#endif
        return FinalStatus(writer, read ? 0 : kExitInputOutput);
    }
#endif
    if (options.operands.empty() &&
        !AnswerStandardInput(evaluator, writer, lineNumber, allSucceeded)) {
        return FinalStatus(writer, kExitInputOutput);
    }
    return FinalStatus(writer, allSucceeded ? 0 : 1);
}
