#pragma once

// The POSIX calls that eval-cli reads and writes with, and stand-ins for
// the few that Windows' C run time lacks. The rest (read, write, isatty,
// fstat, lseek) it has under the same names.

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#else
#include <poll.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
// A Windows descriptor is never in non-blocking mode, so no read or write
// answers EAGAIN and nothing ever waits for readiness; asked to, the wait
// fails as poll does on a descriptor it cannot watch.
struct pollfd {
    int fd;
    short events;
    short revents;
};
inline constexpr short POLLIN = 0x1;
inline constexpr short POLLOUT = 0x4;
inline int poll(pollfd*, unsigned long, int) {
    errno = ENOSYS;
    return -1;
}

// pread(2) as the line reader uses it, at the descriptor's own position:
// read there and go back, so that the bytes stay in the input.
inline ssize_t pread(int fd, void* into, std::size_t size, off_t at) {
    if (::lseek(fd, at, SEEK_SET) < 0) {
        return -1;
    }
    const int count = ::read(fd, into, static_cast<unsigned>(size));
    const int error = errno;
    if (::lseek(fd, at, SEEK_SET) < 0) {
        return -1;
    }
    errno = error;
    return count;
}
#endif

namespace evalcalc::cli {

// The keys that end the input typed at a terminal, or at Windows' console.
#if defined(_WIN32)
inline constexpr const char* kEndOfInputKeys = "Ctrl+Z and Enter";
#else
inline constexpr const char* kEndOfInputKeys = "Ctrl+D";
#endif

// Before anything is read or written. Answers and messages are bytes, "\n"
// ending a line as on every other platform: Windows' text mode would make
// it "\r\n". Files and pipes are read as they are too (a "\r" before "\n"
// the line reader drops itself); the console's input stays in text mode,
// in which Ctrl+Z ends it.
inline void UseBinaryStandardStreams() {
#if defined(_WIN32)
    ::_setmode(STDOUT_FILENO, _O_BINARY);
    ::_setmode(STDERR_FILENO, _O_BINARY);
    if (::_isatty(STDIN_FILENO) == 0) {
        ::_setmode(STDIN_FILENO, _O_BINARY);
    }
#endif
}

}  // namespace evalcalc::cli
