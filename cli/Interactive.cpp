#include "cli/Interactive.h"

#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <evalcalc/evalcalc.hpp>
#include <vector>

#include "cli/EditLineLibrary.h"
#include "cli/History.h"
#include "cli/OutputChannel.h"
#include "cli/PromptLoop.h"
#include "cli/TerminalText.h"

namespace evalcalc::cli {

namespace {

// libedit, loaded: called only in a session at a terminal, which has found
// it (RunInteractive).
const EditLineLibrary& Editor() {
    return *LoadEditLineLibrary();
}

struct Session {
    bool abandoned = false;
    std::FILE* output = stdout;
    CharacterDecoder decoder;
};

Session* SessionOf(EditLine* editLine) {
    void* data = nullptr;
    Editor().get(editLine, EL_CLIENTDATA, &data);
    return static_cast<Session*>(data);
}

const char* Prompt(EditLine*) {
    return kPrompt.data();
}

// Tab: the letters before the cursor become the one built-in name they
// begin, with its "(" ("harccot" gives "HARCCOTAN("); when several names
// fit, as much as they share, and when that adds nothing, the list of them
// in columns. After ":help" the names go without "(", as the command takes
// them.
unsigned char CompleteName(EditLine* editLine, int) {
    const LineInfo* line = Editor().line(editLine);
    const char* start = line->cursor;
    while (start > line->buffer && std::isalpha(static_cast<unsigned char>(start[-1]))) {
        --start;
    }
    const bool forHelp =
        LowerCase(Trimmed(std::string_view(line->buffer, start - line->buffer))) == kHelpCommand;
    const std::string word = UpperCase(std::string_view(start, line->cursor - start));
    std::vector<std::string> names;
    for (const std::string& name : SortedNames()) {
        if (name.starts_with(word)) {
            names.emplace_back(forHelp ? name : name + "(");
        }
    }
    if (names.empty()) {
        return CC_REFRESH_BEEP;
    }
    std::string shared = names.front();
    for (const auto& name : names) {
        shared.resize(std::mismatch(shared.begin(), shared.end(), name.begin(), name.end()).first -
                      shared.begin());
    }
    if (names.size() > 1 && shared.size() == word.size()) {
        std::FILE* output = SessionOf(editLine)->output;
        std::fputc('\n', output);
        std::fputs(InColumns(names, TerminalWidth(::fileno(output))).c_str(), output);
        std::fflush(output);
        return CC_REDISPLAY;
    }
    Editor().deleteText(editLine, static_cast<int>(line->cursor - start));
    Editor().insertText(editLine, shared.c_str());
    return CC_REFRESH;
}

// Ctrl+Z: the editor reads it as a key (the terminal's signals are off while
// a line is edited, for Ctrl+C), so it stops the process group itself, as
// the terminal would, with the terminal set back as the shell expects it.
// When the shell continues it (fg), the prompt and the line come back.
unsigned char Suspend(EditLine* editLine, int) {
    std::FILE* output = SessionOf(editLine)->output;
    std::fputs("^Z\n", output);
    std::fflush(output);
    Editor().set(editLine, EL_PREP_TERM, 0);
    ::kill(0, SIGTSTP);
    Editor().set(editLine, EL_PREP_TERM, 1);
    return CC_REDISPLAY;
}

// Ctrl+C: the line is shown with "^C" behind it and then dropped.
unsigned char AbandonLine(EditLine* editLine, int) {
    const LineInfo* line = Editor().line(editLine);
    Editor().cursor(editLine, static_cast<int>(line->lastchar - line->cursor));
    Editor().insertText(editLine, "^C");
    SessionOf(editLine)->abandoned = true;
    Editor().push(editLine, "\n");
    return CC_REFRESH;
}

// The editor's reading of a character, byte by byte from standard input,
// through the session's decoder, which notes bytes that are no character.
int ReadCharacter(EditLine* editLine, wchar_t* character) {
    Session* session = SessionOf(editLine);
    for (;;) {
        char byte = 0;
        const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
        if (count > 0) {
            if (session->decoder.Feed(byte, *character)) {
                return 1;
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            WaitUntilReady(STDIN_FILENO, POLLIN)) {
            continue;
        }
        session->decoder.EndOfInput();
        *character = L'\0';
        return count == 0 ? 0 : -1;
    }
}

// Whether text is all characters in the encoding of LC_CTYPE, so that the
// editor shows it as it is.
bool IsTerminalText(const std::string& text) {
    return std::mbstowcs(nullptr, text.c_str(), 0) != static_cast<std::size_t>(-1);
}

void HistoryOff(const std::string& problem) {
    StandardError().Write("eval-cli: history is off for this session: " + problem + "\n");
    StandardError().Flush();
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The history of a session at a terminal: this session's lines for the
// editor, and the file that keeps them for the next sessions.
class TerminalHistory : public LineHistory {
  public:
    TerminalHistory() : entries(Editor().historyInit()) {
        Editor().history(entries, &event, H_SETSIZE, static_cast<int>(kHistoryEntries));
        Editor().history(entries, &event, H_SETUNIQUE, 1);
    }
    ~TerminalHistory() { Editor().historyEnd(entries); }
    TerminalHistory(const TerminalHistory&) = delete;
    TerminalHistory& operator=(const TerminalHistory&) = delete;

    History* Entries() const { return entries; }

    // Reads the saved entries, or says why there are none this session.
    void Open() {
        std::vector<std::string> saved;
        std::string problem;
        fileOn = file.Open(HistoryPath(), saved, problem);
        if (!fileOn) {
            HistoryOff(problem);
        }
        for (const auto& entry : saved) {
            if (IsTerminalText(entry)) {
                Editor().history(entries, &event, H_ENTER, entry.c_str());
            }
        }
    }

    void Remember(const std::string& entry) override {
        Editor().history(entries, &event, H_ENTER, entry.c_str());
        if (fileOn) {
            std::string problem;
            fileOn = file.Add(entry, problem);
            if (!fileOn) {
                HistoryOff(problem);
            }
        }
    }

  private:
    History* entries;
    HistEvent event{};
    HistoryFile file;
    bool fileOn = false;
};

void SetUpEditor(EditLine* editLine, Session& session, History* entries) {
    Editor().set(editLine, EL_CLIENTDATA, &session);
    Editor().set(editLine, EL_EDITOR, "emacs");
    Editor().set(editLine, EL_SIGNAL, 1);
    Editor().set(editLine, EL_PROMPT, &Prompt);
    Editor().set(editLine, EL_GETCFN, &ReadCharacter);
    Editor().set(editLine, EL_HIST, Editor().history, entries);
    Editor().set(editLine, EL_ADDFN, "evalcalc-complete", "complete a built-in name",
                 &CompleteName);
    Editor().set(editLine, EL_BIND, "^I", "evalcalc-complete", nullptr);
    // While a line is edited Ctrl+C is a key, not a signal, so that it can
    // drop the line and leave the session running.
    Editor().set(editLine, EL_SETTY, "-d", "-isig", nullptr);
    Editor().set(editLine, EL_ADDFN, "evalcalc-abandon", "abandon the line", &AbandonLine);
    Editor().set(editLine, EL_BIND, "^C", "evalcalc-abandon", nullptr);
    Editor().set(editLine, EL_ADDFN, "evalcalc-suspend", "suspend the session", &Suspend);
    Editor().set(editLine, EL_BIND, "^Z", "evalcalc-suspend", nullptr);
    Editor().source(editLine, nullptr);
}

// Lines typed at a terminal, edited with libedit.
void RunAtTerminal(LineEvaluator& evaluator, AnswerWriter& writer, const Options& options,
                   const std::string& banner) {
    Session session;
    EditLine* editLine = Editor().init("eval-cli", stdin, stdout, stderr);
    TerminalHistory history;
    history.Open();
    SetUpEditor(editLine, session, history.Entries());
    PromptLoop loop(evaluator, writer, &history);
    loop.Greet(options, banner);
    bool written = loop.Prompt();
    bool ended = false;
    int count = 0;
    while (const char* raw = written ? Editor().gets(editLine, &count) : nullptr) {
        std::string_view line(raw, static_cast<std::size_t>(count));
        if (line.ends_with('\n')) {
            line.remove_suffix(1);
        }
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const bool invalidBytes = session.decoder.SawInvalidBytes();
        session.decoder.ForgetInvalidBytes();
        if (session.abandoned) {
            session.abandoned = false;
        } else if (!loop.Answer(line, invalidBytes)) {
            ended = true;
            break;
        }
        written = loop.Prompt();
    }
    if (written && !ended && ::isatty(STDOUT_FILENO)) {
        loop.EndLine();
    }
    Editor().end(editLine);
}

}  // namespace

std::string HistoryPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Relative paths are invalid there and are ignored.
    const std::string base =
        state != nullptr && state[0] == '/' ? std::string(state) : HomeFolder() + "/.local/state";
    return base + "/evalcalc/history";
}

bool RunInteractive(LineEvaluator& evaluator, AnswerWriter& writer, const Options& options,
                    const std::string& banner) {
    // Characters are read in the terminal's encoding, from a pipe too.
    std::setlocale(LC_CTYPE, "");
    if (::isatty(STDIN_FILENO) == 0) {
        return RunPlainPrompt(evaluator, writer, options, banner);
    }
    // Without libedit the session goes on as it does on piped lines: the
    // prompt and its answers, without editing or history.
    if (LoadEditLineLibrary() == nullptr) {
        StandardError().Write(
            "eval-cli: line editing and history are off: libedit.so.2 is not installed\n");
        StandardError().Flush();
        return RunPlainPrompt(evaluator, writer, options, banner);
    }
    RunAtTerminal(evaluator, writer, options, banner);
    return true;
}

}  // namespace evalcalc::cli
