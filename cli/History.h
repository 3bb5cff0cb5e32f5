#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace evalcalc::cli {

inline constexpr std::size_t kHistoryEntries = 1000;
// Bounds on what is read back, so that a file that is not ours cannot make
// the start slow or large; the saves keep within them.
inline constexpr std::size_t kHistoryFileBytes = 1024 * 1024;
inline constexpr std::size_t kHistoryEntryBytes = 4096;

// The history file's text: the line "_HiStOrY_V2_", then one line per
// entry, oldest first, in which the bytes "!" to "~" other than "\" stand
// for themselves and every other byte is "\" and three octal digits (a
// space is "\040"), as libedit's own saves write it. Parsing takes exactly
// that and skips any other line, and any entry the saves would not keep.
std::vector<std::string> ParseHistory(std::string_view text);
std::string FormatHistory(const std::vector<std::string>& entries);
// Whether an entry is kept at all: not empty, at most kHistoryEntryBytes,
// neither a line break nor a NUL in it.
bool IsKeptEntry(std::string_view entry);

// The history file of one session. Its folder is opened once and must be a
// real folder (not a link to one) of the user's that no one else may write
// to; the file in it is read only when it is a regular file of at most
// kHistoryFileBytes. Every save merges: it reads the file again, adds this
// session's entries that are not in it yet, keeps the last kHistoryEntries
// and replaces the file by renaming a new one over it, so that sessions at
// the same time keep each other's lines and a link in the file's place is
// replaced, not followed.
class HistoryFile {
  public:
    HistoryFile() = default;
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    // Opens path's folder, creating the missing folders (mode 0700), and
    // reads the entries in path. False, with the reason in problem, when the
    // history cannot be kept.
    bool Open(const std::string& path, std::vector<std::string>& entries, std::string& problem);
    // Saves entry after the file's entries; false with the reason when it
    // could not.
    bool Add(const std::string& entry, std::string& problem);

  private:
    bool Read(std::vector<std::string>& entries, std::string& problem) const;

    int folder = -1;
    std::string folderPath;
    std::vector<std::string> pending;
};

}  // namespace evalcalc::cli
