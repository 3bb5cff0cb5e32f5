#include "cli/PromptLoop.h"

#if __has_include(<sys/ioctl.h>)
#include <sys/ioctl.h>
#endif

#include <array>
#include <cctype>
#include <cstring>
#include <evalcalc/evalcalc.hpp>

#include "cli/LineReader.h"
#include "cli/OutputChannel.h"
#include "cli/SystemCalls.h"
#include "cli/TerminalText.h"

namespace evalcalc::cli {

namespace {

void Complain(std::string_view message) {
    StandardError().Write("eval-cli: " + std::string(message) + "\n");
    StandardError().Flush();
}

// ":help": the names in columns and how to ask about one.
// ":help NAME": what the engine's table says of it, and its example's answer
// in this session's build, separator and clock.
void Help(const CommandContext& context, std::string_view argument) {
    if (argument.empty()) {
        context.writer.WriteText(InColumns(SortedNames(), TerminalWidth(STDOUT_FILENO)) +
                                 "Type :help NAME for what a name does, with an example.\n");
        return;
    }
    std::string wanted = UpperCase(argument);
    // As Tab completes a name in an expression.
    if (wanted.ends_with('(')) {
        wanted.pop_back();
    }
    for (const BuiltinDescription& name : BuiltinDescriptions()) {
        if (name.name == wanted) {
            const Outcome answer = context.evaluator.EvaluateApart(name.example);
            context.writer.WriteText(name.name + "(" + (name.argument == "x" ? "x" : "0") +
                                     "): " + name.meaning + "\n  argument: " + name.argument +
                                     "\n  example:  " + name.example + " = " + answer.text + "\n");
            return;
        }
    }
    // The library's advice on the name as an expression: the name this
    // language writes for another calculator's, or the nearest names.
    const std::string hint = HintFor(argument).text;
    const std::string unknown = "no built-in name '" + std::string(argument) + "'";
    if (hint.starts_with("no built-in name ")) {
        const std::size_t nearest = hint.find("; ");
        Complain(unknown + (nearest == std::string::npos ? "" : hint.substr(nearest)) +
                 "; :help lists them");
    } else {
        Complain(unknown + (hint.empty() ? "" : "; " + hint) + "; :help lists them");
    }
}

struct Command {
    std::string_view name;
    void (*run)(const CommandContext& context, std::string_view argument);
};

constexpr std::array<Command, 1> kCommands{{
    {kHelpCommand, &Help},
}};

}  // namespace

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::size_t TerminalWidth(int fd) {
#if defined(TIOCGWINSZ)
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
#else
    static_cast<void>(fd);
#endif
    return 80;
}

const std::vector<std::string>& SortedNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const BuiltinDescription& name : BuiltinDescriptions()) {
            all.push_back(name.name);
        }
        return all;
    }();
    return names;
}

void RunCommand(const CommandContext& context, std::string_view line) {
    const std::string_view trimmed = Trimmed(line);
    const std::size_t space = trimmed.find(' ');
    const std::string name = LowerCase(trimmed.substr(0, space));
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view() : Trimmed(trimmed.substr(space));
    for (const Command& command : kCommands) {
        if (command.name == name) {
            command.run(context, argument);
            return;
        }
    }
    Complain("unknown command '" + std::string(trimmed.substr(0, space)) +
             "'; the commands are :help and :help NAME");
}

// Lines read as the editor would read them without a terminal, but in
// blocks rather than a byte at a time, and without the editor's copy of the
// line in wide characters.
bool RunPlainPrompt(LineEvaluator& evaluator, AnswerWriter& writer, const Options& options,
                    const std::string& banner) {
    LineReader reader(STDIN_FILENO, LineReader::Mode::Prompt);
    PromptLoop loop(evaluator, writer, nullptr);
    loop.Greet(options, banner);
    bool written = loop.Prompt();
    std::string_view line;
    while (written && reader.Next(line)) {
        if (reader.LineLost()) {
            loop.AnswerLostLine();
        } else if (!loop.Answer(line, !IsWholeCharacters(line))) {
            break;
        }
        written = loop.Prompt();
    }
    if (written) {
        loop.EndLine();
    }
    if (reader.ReadError() != 0) {
        Complain(std::string("cannot read standard input: ") + std::strerror(reader.ReadError()));
        return false;
    }
    return true;
}

}  // namespace evalcalc::cli
