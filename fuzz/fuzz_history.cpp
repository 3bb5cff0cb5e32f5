// eval-cli's history loader on arbitrary files. Invariants:
// - Every entry read is one the saves keep: not empty, at most 4 KB, with
//   neither a line break nor a NUL.
// - Writing the entries read and reading them again gives them back.
// - The file read from disk (through the folder checks, the open that
//   follows no link and the size bound) gives what the text gives, and is
//   refused exactly when it is over 1 MB.
// - A save after it leaves a file whose entries are the old ones with the
//   new one behind them, the last 1,000 at most.
// - Any entries at all, split from the input at NUL bytes, are written and
//   read back as they were when kept.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/History.h"
#include "cli/OutputChannel.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace evalcalc;
using namespace evalcalc::cli;

// A folder of this process's for the history file, removed at exit.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              std::string("/fuzz-history-XXXXXX");
        const char* made = mkdtemp(pattern.data());
        fuzz::Require(made != nullptr, "a scratch folder can be made", {});
        return std::string(made);
    }();
    static const int removedAtExit = std::atexit([] {
        unlink((Folder() + "/history").c_str());
        rmdir(Folder().c_str());
    });
    static_cast<void>(removedAtExit);
    return folder;
}

void WriteFile(const std::string& path, std::string_view data) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    fuzz::Require(fd >= 0 && WriteAll(fd, data.data(), data.size()) == 0,
                  "the history file can be written", data);
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> entries = ParseHistory(input);
    for (const auto& entry : entries) {
        fuzz::Require(IsKeptEntry(entry), "every entry read is one the saves keep", input);
    }
    fuzz::Require(ParseHistory(FormatHistory(entries)) == entries,
                  "the entries read are written and read back as they were", input);

    const std::string path = Folder() + "/history";
    WriteFile(path, input);
    std::vector<std::string> loaded;
    std::string problem;
    {
        HistoryFile file;
        const bool opened = file.Open(path, loaded, problem);
        fuzz::Require(opened == (size <= kHistoryFileBytes), "only a file over 1 MB is refused",
                      input);
        if (opened) {
            fuzz::Require(loaded == entries, "the file reads as its text", input);
            const std::string added = "1+1";
            fuzz::Require(file.Add(added, problem), "a save succeeds", input);
            std::vector<std::string> merged = entries;
            if (merged.empty() || merged.back() != added) {
                merged.push_back(added);
            }
            if (merged.size() > kHistoryEntries) {
                merged.erase(merged.begin(),
                             merged.end() - static_cast<std::ptrdiff_t>(kHistoryEntries));
            }
            std::vector<std::string> saved;
            HistoryFile again;
            fuzz::Require(again.Open(path, saved, problem) && saved == merged,
                          "a save keeps the file's entries and adds the new one", input);
        }
    }

    std::vector<std::string> kept;
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t end = input.find('\0', start);
        end = end == std::string_view::npos ? input.size() : end;
        const std::string_view entry = input.substr(start, end - start);
        if (IsKeptEntry(entry)) {
            kept.emplace_back(entry);
        }
        start = end + 1;
    }
    fuzz::Require(ParseHistory(FormatHistory(kept)) == kept,
                  "any kept entries are written and read back as they were", input);
    return 0;
}
