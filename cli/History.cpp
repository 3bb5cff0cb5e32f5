/*
 * Keeps a list of entries in a text file that is replaced as a whole at each save. Open leaves a
 * descriptor of the checked folder, and the lock, the reading, the new file and the renaming all
 * go through it. Add puts the entry in pending, takes the folder's lock, reads the file with Read
 * and ParseHistory, merges and trims, and writes what FormatHistory makes of the result.
 * DecodeLine, EncodeEntry and EncodedSize describe the same encoding, so they have to change
 * together.
 */
#include "cli/History.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/OutputChannel.h"

namespace evalcalc::cli {

namespace {

constexpr std::string_view kCookie = "_HiStOrY_V2_";
constexpr const char* kFileName = "history";

// The byte is unsigned so that 0x80 and above compare as large values, not negative ones, and get
// escaped.
bool StandsForItself(unsigned char byte) {
    return byte > ' ' && byte < 0x7F && byte != '\\';
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// One line of the file without its "\n"; false when it is not one the
// saves write.
bool DecodeLine(std::string_view line, std::string& entry) {
    entry.clear();
    // An escape takes four characters, the longest form of a byte, so no kept entry needs a line
    // of more than 4 * 4096 = 16384.
    if (line.size() > 4 * kHistoryEntryBytes) {
        return false;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (StandsForItself(byte)) {
            entry += static_cast<char>(byte);
            continue;
        }
        // The length test comes before the digits, so nothing past the end is read. The first
        // digit stops at 3 because \377 is 255, the largest byte.
        if (byte != '\\' || line.size() - i < 4 || line[i + 1] > '3' || !IsOctal(line[i + 1]) ||
            !IsOctal(line[i + 2]) || !IsOctal(line[i + 3])) {
            return false;
        }
        const int value = (line[i + 1] - '0') * 64 + (line[i + 2] - '0') * 8 + (line[i + 3] - '0');
        // Written escaped only when it cannot stand for itself.
        if (StandsForItself(static_cast<unsigned char>(value))) {
            // "\101" is 65, an "A", which is written plainly, so the line is refused. Each entry
            // thus has one spelling, and EncodedSize gives the true length of its line.
            return false;
        }
        entry += static_cast<char>(value);
        i += 3;
    }
    // Escapes can still produce a line break (\012) or a NUL (\000), and an empty line gives an
    // empty entry; this refuses them.
    return IsKeptEntry(entry);
}

void EncodeEntry(std::string& out, std::string_view entry) {
    for (const char c : entry) {
        const auto byte = static_cast<unsigned char>(c);
        if (StandsForItself(byte)) {
            out += c;
        } else {
            // The byte is split into 2, 3 and 3 bits: a space, 32, gives 0, 4 and 0, hence \040.
            out += '\\';
            out += static_cast<char>('0' + (byte >> 6));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        }
    }
    out += '\n';
}

std::size_t EncodedSize(std::string_view entry) {
    std::size_t size = 1;
    for (const char c : entry) {
        size += StandsForItself(static_cast<unsigned char>(c)) ? 1 : 4;
    }
    return size;
}

std::string Reason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Creates every missing folder of path's parent, each for the user alone.
void MakeParentFolders(const std::string& path) {
    // For /a/b/history this makes /a and /a/b; starting at 1 skips the root. Results are ignored,
    // since a folder that exists fails too, and a real failure shows when Open opens the folder.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
}

}  // namespace

bool IsKeptEntry(std::string_view entry) {
    // The length 2 is given because the literal would otherwise end at its NUL, and only line
    // breaks would be looked for.
    return !entry.empty() && entry.size() <= kHistoryEntryBytes &&
           entry.find_first_of(std::string_view("\n\0", 2)) == std::string_view::npos;
}

std::vector<std::string> ParseHistory(std::string_view text) {
    std::vector<std::string> entries;
    if (!text.starts_with(kCookie) || text.size() == kCookie.size() ||
        text[kCookie.size()] != '\n') {
        // A file with another first line counts as empty, not as an error, so the next save
        // replaces it.
        return entries;
    }
    std::string entry;
    // A last line without its "\n" is a save cut short, not one of ours.
    for (std::size_t start = kCookie.size() + 1, end = 0;
         (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        if (DecodeLine(text.substr(start, end - start), entry)) {
            entries.push_back(entry);
        }
    }
    return entries;
}

std::string FormatHistory(const std::vector<std::string>& entries) {
    std::string text(kCookie);
    text += '\n';
    for (const auto& entry : entries) {
        EncodeEntry(text, entry);
    }
    return text;
}

HistoryFile::~HistoryFile() {
    if (folder >= 0) {
        ::close(folder);
    }
}

bool HistoryFile::Open(const std::string& path, std::vector<std::string>& entries,
                       std::string& problem) {
    // The path needs a "/". Its last part is dropped, as the file's name is always kFileName.
    // After false the caller must leave Add alone, as TerminalHistory does with fileOn.
    folderPath = path.substr(0, path.rfind('/'));
    MakeParentFolders(path);
    folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        // With O_DIRECTORY beside O_NOFOLLOW a link can be reported as ENOTDIR, so both errors
        // share one message.
        problem = errno == ELOOP || errno == ENOTDIR
                      ? folderPath + " is a symbolic link or not a folder"
                      : Reason(folderPath, errno);
        return false;
    }
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
        problem = Reason(folderPath, errno);
        return false;
    }
    if (status.st_uid != ::getuid()) {
        problem = folderPath + " belongs to another user";
        return false;
    }
    // Whoever may write to the folder can rename or remove the file in it, whatever the file's own
    // mode. 0755 passes, 0775 does not.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        problem = folderPath + " may be written by other users";
        return false;
    }
    return Read(entries, problem);
}

bool HistoryFile::Read(std::vector<std::string>& entries, std::string& problem) const {
    entries.clear();
    const std::string path = folderPath + "/" + kFileName;
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    const int fd =
        ::openat(folder, kFileName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // No file yet means an empty history, which lets the first save create it.
        if (errno == ENOENT) {
            return true;
        }
        problem = errno == ELOOP ? path + " is a symbolic link" : Reason(path, errno);
        return false;
    }
    struct stat status {};
    std::string text;
    bool read = false;
    if (::fstat(fd, &status) != 0) {
        problem = Reason(path, errno);
    } else if (!S_ISREG(status.st_mode)) {
        problem = path + " is not a regular file";
    } else if (static_cast<unsigned long long>(status.st_size) > kHistoryFileBytes) {
        problem = path + " is larger than 1 MB";
    } else {
        // One byte more than fstat saw shows a file that grew since; it is
        // read on up to one byte more than allowed.
        text.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t size = 0;
        ssize_t count = 0;
        for (;;) {
            count = ::read(fd, text.data() + size, text.size() - size);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            size += static_cast<std::size_t>(count);
            // A full buffer must grow before the next read: asked for 0 bytes, read would answer
            // 0, which looks like the end of the file.
            if (size == text.size()) {
                if (size > kHistoryFileBytes) {
                    break;
                }
                text.resize(kHistoryFileBytes + 1);
            }
        }
        if (count < 0) {
            problem = Reason(path, errno);
        } else if (size > kHistoryFileBytes) {
            problem = path + " is larger than 1 MB";
        } else {
            text.resize(size);
            entries = ParseHistory(text);
            read = true;
        }
    }
    ::close(fd);
    return read;
}

bool HistoryFile::Add(const std::string& entry, std::string& problem) {
    if (folder < 0) {
        problem = "no history folder";
        return false;
    }
    // An entry that is not kept is no error. Entries left in pending by a failed read are still
    // tried again.
    if (IsKeptEntry(entry)) {
        pending.push_back(entry);
    }
    if (pending.empty()) {
        return true;
    }
    // Sessions at the same time take turns, so that none reads the file
    // while another is between its reading and its renaming.
    while (::flock(folder, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::vector<std::string> entries;
    bool saved = Read(entries, problem);
    // When the file could not be read, it is not replaced, and pending waits for the next call.
    if (saved) {
        for (auto& added : pending) {
            // Only a direct repeat is dropped: with A, B in the file and B, A pending, the result
            // is A, B, A.
            if (entries.empty() || entries.back() != added) {
                entries.push_back(std::move(added));
            }
        }
        pending.clear();
        // Without this test a shorter list would make the iterator step back past the beginning.
        if (entries.size() > kHistoryEntries) {
            entries.erase(entries.begin(),
                          entries.end() - static_cast<std::ptrdiff_t>(kHistoryEntries));
        }
        // Within the bound the loading holds to, at the cost of the oldest.
        std::size_t size = kCookie.size() + 1;
        for (const auto& kept : entries) {
            size += EncodedSize(kept);
        }
        auto first = entries.begin();
        // Needs no check for the end: with all entries gone, size is 13, the first line with its
        // line break, far below the bound.
        for (; size > kHistoryFileBytes; ++first) {
            size -= EncodedSize(*first);
        }
        entries.erase(entries.begin(), first);
        const std::string text = FormatHistory(entries);
        std::string temporary;
        int fd = -1;
        // O_EXCL refuses a name that exists, such as one left by an earlier process with the same
        // number, and the next attempt changes the name. Other errors end the loop at once.
        for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            temporary = std::string(kFileName) + ".new-" + std::to_string(::getpid()) + "-" +
                        std::to_string(attempt);
            fd = ::openat(folder, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) {
                break;
            }
        }
        if (fd < 0) {
            problem = Reason(folderPath + "/" + temporary, errno);
            saved = false;
        } else {
            const int error = WriteAll(fd, text.data(), text.size());
            // Closed before the test so that a failed write leaves no descriptor open. The
            // renaming happens only when writing and closing both succeeded; otherwise the old
            // file stays.
            const bool closed = ::close(fd) == 0;
            if (error != 0 || !closed ||
                ::renameat(folder, temporary.c_str(), folder, kFileName) != 0) {
                problem = Reason(folderPath + "/" + kFileName, error != 0 ? error : errno);
                ::unlinkat(folder, temporary.c_str(), 0);
                saved = false;
            }
        }
    }
    ::flock(folder, LOCK_UN);
    return saved;
}

}  // namespace evalcalc::cli
