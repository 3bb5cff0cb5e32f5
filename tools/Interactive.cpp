/*
 * Runs the prompt on libedit: reads a line, evaluates it, writes the answer, and goes on until the
 * input ends, quit or exit is typed, or an answer cannot be written. The key functions for Tab and
 * Ctrl+C are called while el_gets reads a line and share a Session with the loop through the
 * editor's client data. A line to be evaluated is first entered into the history and saved to its
 * file, which is loaded at the start.
 */
#include "tools/Interactive.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <histedit.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <evalcalc/evalcalc.hpp>

namespace evalcalc::cli {

namespace {

constexpr int kHistoryEntries = 1000;

// Lives in RunInteractive's frame; abandoned is set by AbandonLine and cleared by the loop once it
// has dropped the line.
struct Session {
    bool abandoned = false;
    std::FILE* output = stdout;
};

Session* SessionOf(EditLine* editLine) {
    void* data = nullptr;
    el_get(editLine, EL_CLIENTDATA, &data);
    return static_cast<Session*>(data);
}

const char* Prompt(EditLine*) { return "eval> "; }

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        // toupper is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// Tab: the letters before the cursor become the one built-in name they
// begin, with its "(" ("harccot" gives "HARCCOTAN("); when several names
// fit, as much as they share, and when that adds nothing, the list of them.
unsigned char CompleteName(EditLine* editLine, int) {
    const LineInfo* line = el_line(editLine);
    const char* start = line->cursor;
    while (start > line->buffer && std::isalpha(static_cast<unsigned char>(start[-1]))) {
        --start;
    }
    // In "2*harc" the word is "HARC"; with no letter before the cursor it is empty and fits every
    // name.
    const std::string word = UpperCase(std::string_view(start, line->cursor - start));
    std::vector<std::string> names;
    for (const std::string& name : BuiltinNames()) {
        if (name.starts_with(word)) {
            names.emplace_back(name + "(");
        }
    }
    if (names.empty()) {
        return CC_REFRESH_BEEP;
    }
    std::string shared = names.front();
    for (const auto& name : names) {
        // The bracket takes part in the comparison: AB( and ABC( share only AB, so no bracket is
        // inserted while a longer name is still possible.
        shared.resize(std::mismatch(shared.begin(), shared.end(), name.begin(), name.end()).first -
                      shared.begin());
    }
    if (names.size() > 1 && shared.size() == word.size()) {
        std::string list = "\n";
        for (const auto& name : names) {
            list += name + "  ";
        }
        list.back() = '\n';
        std::fputs(list.c_str(), SessionOf(editLine)->output);
        std::fflush(SessionOf(editLine)->output);
        return CC_REDISPLAY;
    }
    // The typed letters are replaced, not just extended, so that they end up in capitals too.
    el_deletestr(editLine, static_cast<int>(line->cursor - start));
    el_insertstr(editLine, shared.c_str());
    return CC_REFRESH;
}

// Ctrl+C: the line is shown with "^C" behind it and then dropped.
unsigned char AbandonLine(EditLine* editLine, int) {
    const LineInfo* line = el_line(editLine);
    el_cursor(editLine, static_cast<int>(line->lastchar - line->cursor));
    el_insertstr(editLine, "^C");
    // The line break pushed below ends el_gets as Enter would; the flag tells the loop not to
    // evaluate what it returns.
    SessionOf(editLine)->abandoned = true;
    el_push(editLine, "\n");
    return CC_REFRESH;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Creates every missing folder of path's parent, each for the user alone.
void MakeParentFolders(const std::string& path) {
    // Starts behind the root's slash and ends with the last one, so the file's own name is never
    // made a folder. mkdir's failure on folders that exist is ignored.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string HistoryPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Relative paths are invalid there and are ignored.
    const std::string base = state != nullptr && state[0] == '/'
                                 ? std::string(state)
                                 : HomeFolder() + "/.local/state";
    return base + "/evalcalc/history";
}

bool RunInteractive(LineEvaluator& evaluator, AnswerWriter& writer, const Options& options,
                    const std::string& banner) {
    // Line editing measures characters in the terminal's encoding.
    std::setlocale(LC_CTYPE, "");
    Session session;
    EditLine* editLine = el_init("eval-cli", stdin, stdout, stderr);
    History* entries = history_init();
    HistEvent event;
    history(entries, &event, H_SETSIZE, kHistoryEntries);
    history(entries, &event, H_SETUNIQUE, 1);
    const std::string historyPath = HistoryPath();
    // On a first run there is no file; the failure is ignored and the history starts empty.
    history(entries, &event, H_LOAD, historyPath.c_str());

    el_set(editLine, EL_CLIENTDATA, &session);
    el_set(editLine, EL_EDITOR, "emacs");
    el_set(editLine, EL_SIGNAL, 1);
    el_set(editLine, EL_PROMPT, &Prompt);
    el_set(editLine, EL_HIST, history, entries);
    el_set(editLine, EL_ADDFN, "evalcalc-complete", "complete a built-in name", &CompleteName);
    el_set(editLine, EL_BIND, "^I", "evalcalc-complete", nullptr);
    // While a line is edited Ctrl+C is a key, not a signal, so that it can
    // drop the line and leave the session running.
    el_set(editLine, EL_SETTY, "-d", "-isig", nullptr);
    el_set(editLine, EL_ADDFN, "evalcalc-abandon", "abandon the line", &AbandonLine);
    el_set(editLine, EL_BIND, "^C", "evalcalc-abandon", nullptr);
    // Read after the bindings above, so that the user's own editrc can replace them.
    el_source(editLine, nullptr);

    if (!options.quiet) {
        std::fputs((banner + '\n').c_str(), stdout);
    }
    bool written = true;
    bool ended = false;
    int count = 0;
    while (const char* raw = el_gets(editLine, &count)) {
        std::string_view line(raw, static_cast<std::size_t>(count));
        if (line.ends_with('\n')) {
            line.remove_suffix(1);
        }
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Checked before the line is used, or "1+2^C" would be entered into the history and
        // evaluated.
        if (session.abandoned) {
            session.abandoned = false;
            continue;
        }
        if (IsSkipped(line)) {
            continue;
        }
        const std::string_view command = Trimmed(line);
        if (command == "quit" || command == "exit") {
            ended = true;
            break;
        }
        // The history call needs a terminated string, which the view, cut short of its line break,
        // is not.
        const std::string entry(line);
        history(entries, &event, H_ENTER, entry.c_str());
        MakeParentFolders(historyPath);
        // The mask makes a new file private from its creation; chmod does the same for one that
        // already existed with wider rights.
        const mode_t previousMask = ::umask(077);
        history(entries, &event, H_SAVE, historyPath.c_str());
        ::umask(previousMask);
        ::chmod(historyPath.c_str(), 0600);

        writer.Write(evaluator.Evaluate(entry));
        if (writer.WriteError() != 0) {
            written = false;
            break;
        }
    }
    // Ctrl+D leaves the cursor behind the prompt; the shell's prompt
    // belongs on a line of its own.
    if (!ended && written && ::isatty(STDOUT_FILENO)) {
        std::fputs("\n", stdout);
    }
    // The editor refers to the history, so it goes first; el_end also gives the terminal back its
    // settings.
    el_end(editLine);
    history_end(entries);
    return written;
}

}  // namespace evalcalc::cli
