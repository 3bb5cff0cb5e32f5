#pragma once

// The prompt of eval-cli's interactive mode apart from any line editor: what
// a session does with each line (expressions, the ":help" commands, "quit"),
// and the session on plain lines, as -i reads them from a pipe or a file,
// or from a console that edits the line itself (Windows).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Answers.h"
#include "cli/CliOptions.h"

namespace evalcalc::cli {

inline constexpr std::string_view kPrompt = "eval> ";

// The prompt's commands begin with ":", which no expression can: the engine
// answers any text that begins with it with an error code, so a command
// never hides an expression.
inline constexpr std::string_view kHelpCommand = ":help";

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// text without the spaces around it.
std::string_view Trimmed(std::string_view text);
// The width of the terminal that fd shows, or 80 when it is none.
std::size_t TerminalWidth(int fd);
// The built-in names as people look them up: alphabetically, as
// --list-names and the manual list them.
const std::vector<std::string>& SortedNames();

// What a prompt command needs: the evaluator for the examples' answers and
// the writer for what it prints.
struct CommandContext {
    LineEvaluator& evaluator;
    AnswerWriter& writer;
};

// line begins with ":" (after spaces).
void RunCommand(const CommandContext& context, std::string_view line);

// Where the lines typed at a terminal are kept for the next sessions.
class LineHistory {
  public:
    virtual ~LineHistory() = default;
    virtual void Remember(const std::string& entry) = 0;
};

// What a session does with each line, however the line was read.
class PromptLoop {
  public:
    // history is null for lines that are not typed at a terminal: they are
    // a script's, not the user's typing.
    PromptLoop(LineEvaluator& evaluator, AnswerWriter& writer, LineHistory* history)
        : evaluator(evaluator), writer(writer), history(history) {}

    // Lines not typed at a terminal get no prompt from an editor: it is
    // written here instead, as -i promises. False when the output could
    // not be written.
    bool Prompt() {
        if (history == nullptr) {
            writer.WriteText(kPrompt);
        }
        return writer.WriteError() == 0;
    }

    // Answers one line; false for the line that ends the session.
    bool Answer(std::string_view line, bool invalidBytes) {
        ++lineNumber;
        const std::string_view command = Trimmed(line);
        // What the editor holds is not what was typed; evaluating it would
        // answer another line than batch mode answers for the same bytes.
        if (invalidBytes) {
            StandardError().Write(
                "eval-cli: line not evaluated: it holds bytes that are not characters in the "
                "terminal's encoding (LC_CTYPE)\n");
            StandardError().Flush();
        } else if (command == "quit" || command == "exit") {
            return false;
        } else if (command.starts_with(':')) {
            Remember(line);
            RunCommand(CommandContext{evaluator, writer}, line);
        } else if (!IsSkipped(writer.Format(), line)) {
            // Blank lines answered in machine output are no history.
            if (!IsSkipped(line)) {
                Remember(line);
            }
            AnswerLine(evaluator, writer, line, lineNumber);
        }
        return true;
    }

    // A line too long for the memory there is: an empty answer in its
    // place, as batch mode gives it.
    void AnswerLostLine() { writer.WriteOutOfMemory(++lineNumber); }

    void Greet(const Options& options, const std::string& banner) {
        if (!options.quiet) {
            writer.WriteText(banner + '\n');
        }
    }

    // Ctrl+D leaves the cursor behind the prompt, and so does the end of
    // piped lines behind the prompt written for them; the shell's prompt
    // belongs on a line of its own.
    void EndLine() {
        writer.WriteText("\n");
        writer.WriteError();
    }

  private:
    void Remember(std::string_view line) {
        if (history != nullptr) {
            history->Remember(std::string(line));
        }
    }

    LineEvaluator& evaluator;
    AnswerWriter& writer;
    LineHistory* history;
    std::size_t lineNumber = 0;
};

// Asks for plain lines with a prompt until their end, "quit" or "exit", and
// answers each through the writer. False after a read error (said on
// standard error).
bool RunPlainPrompt(LineEvaluator& evaluator, AnswerWriter& writer, const Options& options,
                    const std::string& banner);

}  // namespace evalcalc::cli
