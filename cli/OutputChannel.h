#pragma once

#include <cstddef>
#include <string_view>

namespace evalcalc::cli {

// Blocks until fd is ready for what events asks (POLLIN, POLLOUT). For a
// descriptor inherited in non-blocking mode, whose read or write answers
// EAGAIN instead of waiting; false when poll itself fails.
bool WaitUntilReady(int fd, short events);

// Writes all of data to fd, waiting out EINTR and EAGAIN; 0 or the errno of
// the write that failed.
int WriteAll(int fd, const char* data, std::size_t size);

// A standard stream written through a buffer of its own with write(2).
// stdio takes EAGAIN from a non-blocking descriptor for an error and drops
// what it held, so the answers do not go through it. The buffer is fixed,
// so that a message can still go out when memory has run out.
class OutputChannel {
  public:
    OutputChannel(int fd, char* storage, std::size_t capacity)
        : fd(fd), storage(storage), capacity(capacity) {}
    OutputChannel(const OutputChannel&) = delete;
    OutputChannel& operator=(const OutputChannel&) = delete;

    // Line by line: every write that ends a line goes out at once.
    void SetLineMode(bool on) { lineMode = on; }
    void Write(std::string_view text);
    // Sends what the buffer holds; false after a write error.
    bool Flush();
    // The errno of the first write that failed, 0 for none.
    int Error() const { return error; }

  private:
    int fd;
    char* storage;
    std::size_t capacity;
    std::size_t used = 0;
    bool lineMode = false;
    int error = 0;
};

// eval-cli's standard output and standard error.
OutputChannel& StandardOutput();
OutputChannel& StandardError();

}  // namespace evalcalc::cli
