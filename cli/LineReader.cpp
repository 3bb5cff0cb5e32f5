#include "cli/LineReader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/OutputChannel.h"
#include "cli/SystemCalls.h"

namespace evalcalc::cli {

namespace {
constexpr std::size_t kFirstCapacity = 64 * 1024;
}  // namespace

LineReader::LineReader(int fd, Mode mode) : fd(fd), mode(mode) {
    if (mode == Mode::Batch) {
        return;
    }
    source = Source::ByteByByte;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return;
    }
    if (S_ISFIFO(status.st_mode)) {
        source = Source::PipeLook;
    } else if (S_ISREG(status.st_mode) && ::lseek(fd, 0, SEEK_CUR) >= 0) {
        source = Source::FileLook;
    }
}

LineReader::~LineReader() {
    std::free(buffer);
    for (const int pipeEnd : lookPipe) {
        if (pipeEnd >= 0) {
            ::close(pipeEnd);
        }
    }
}

bool LineReader::Next(std::string_view& line) {
    lost = false;
    for (;;) {
        const std::size_t unscanned = end - begin - scanned;
        const char* found =
            unscanned > 0 ? FindLineEnd(buffer + begin + scanned, unscanned) : nullptr;
        std::size_t length = 0;
        std::size_t next = 0;
        if (found != nullptr) {
            length = static_cast<std::size_t>(found - (buffer + begin));
            next = begin + length + 1;
            TakeThrough(next);
        } else if (atEnd) {
            if (discarding) {
                discarding = false;
                lost = true;
                begin = end = scanned = 0;
                line = {};
                return true;
            }
            if (begin == end) {
                return false;
            }
            length = end - begin;
            next = end;
        } else {
            // All that is there belongs to the line still open.
            TakeThrough(end);
            if (discarding) {
                begin = end = 0;
            }
            scanned = end - begin;
            const Filled filled = Fill();
            if (filled == Filled::NoMemory) {
                // What the line holds so far is dropped; the rest of it is
                // read into the same buffer and dropped up to its end.
                discarding = true;
                begin = end = scanned = 0;
                if (capacity == 0 || Fill() != Filled::More) {
                    atEnd = true;
                }
            } else if (filled == Filled::End) {
                atEnd = true;
            }
            continue;
        }
        if (discarding) {
            discarding = false;
            lost = true;
            begin += length + 1;
            scanned = 0;
            line = {};
            return true;
        }
        if (length > 0 && buffer[begin + length - 1] == '\r') {
            --length;
        }
        line = std::string_view(buffer + begin, length);
        begin = next;
        scanned = 0;
        return true;
    }
}

const char* LineReader::FindLineEnd(const char* from, std::size_t size) const {
    const auto* newline = static_cast<const char*>(std::memchr(from, '\n', size));
    if (mode == Mode::Batch) {
        return newline;
    }
    const std::size_t before = newline != nullptr ? static_cast<std::size_t>(newline - from) : size;
    const auto* carriageReturn = static_cast<const char*>(std::memchr(from, '\r', before));
    return carriageReturn != nullptr ? carriageReturn : newline;
}

// Reads more input behind what is there.
LineReader::Filled LineReader::Fill() {
    if (begin > 0) {
        std::memmove(buffer, buffer + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    if (end == capacity) {
        // Growth by half: pages beyond what a read fills are never touched,
        // and realloc moves a large block by remapping it, not by copying.
        const std::size_t grown = capacity == 0 ? kFirstCapacity : capacity + capacity / 2;
        char* larger = static_cast<char*>(std::realloc(buffer, grown));
        if (larger == nullptr) {
            return Filled::NoMemory;
        }
        buffer = larger;
        capacity = grown;
    }
    for (;;) {
        const ssize_t count = Look(buffer + end, capacity - end);
        if (count > 0) {
            end += static_cast<std::size_t>(count);
            if (source == Source::PipeLook || source == Source::FileLook) {
                untaken = static_cast<std::size_t>(count);
            }
            return Filled::More;
        }
        if (count == 0) {
            return Filled::End;
        }
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilReady(fd, POLLIN)) {
            continue;
        }
        if (errno != EINTR) {
            readError = errno;
            return Filled::End;
        }
    }
}

// As read(2), into the buffer; for a pipe or a file without taking the
// bytes from the input.
ssize_t LineReader::Look(char* into, std::size_t size) {
    switch (source) {
        case Source::Taken:
            return ::read(fd, into, size);
        case Source::ByteByByte:
            return ::read(fd, into, 1);
        case Source::FileLook: {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            return at < 0 ? -1 : ::pread(fd, into, size, at);
        }
        case Source::PipeLook:
            return LookIntoPipe(into, size);
    }
    return -1;
}

// tee(2) copies what the pipe holds into a pipe of the reader's own without
// taking it from the first; read back from there, it is the input looked at.
// Only Linux has tee; elsewhere (WebAssembly's file system among them) a
// pipe is read a byte at a time.
ssize_t LineReader::LookIntoPipe(char* into, std::size_t size) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (lookPipe[0] < 0 && ::pipe2(lookPipe, O_CLOEXEC) != 0) {
        return -1;
    }
    const ssize_t copied = ::tee(fd, lookPipe[1], size, 0);
#else
    const ssize_t copied = -1;
    errno = EINVAL;
#endif
    if (copied < 0 && errno == EINVAL) {
        // A pipe that tee does not take: as any other input, then.
        source = Source::ByteByByte;
        return Look(into, size);
    }
    std::size_t got = 0;
    while (copied > 0 && got < static_cast<std::size_t>(copied)) {
        const ssize_t count =
            ::read(lookPipe[0], into + got, static_cast<std::size_t>(copied) - got);
        if (count > 0) {
            got += static_cast<std::size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            return -1;
        }
    }
    return copied;
}

void LineReader::TakeThrough(std::size_t through) {
    const std::size_t firstUntaken = end - untaken;
    if (untaken == 0 || through <= firstUntaken) {
        return;
    }
    std::size_t count = through - firstUntaken;
    untaken -= count;
    if (source == Source::FileLook) {
        if (::lseek(fd, static_cast<off_t>(count), SEEK_CUR) < 0) {
            readError = errno;
            atEnd = true;
        }
        return;
    }
    // The same bytes again, read over the ones looked at.
    char* into = buffer + firstUntaken;
    while (count > 0) {
        const ssize_t taken = ::read(fd, into, count);
        if (taken > 0) {
            into += taken;
            count -= static_cast<std::size_t>(taken);
        } else if (taken < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                   WaitUntilReady(fd, POLLIN)) {
            continue;
        } else if (taken == 0 || errno != EINTR) {
            readError = taken == 0 ? EIO : errno;
            atEnd = true;
            return;
        }
    }
}

}  // namespace evalcalc::cli
