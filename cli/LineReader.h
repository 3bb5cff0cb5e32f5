#pragma once

#include <cstddef>
#include <string_view>

namespace evalcalc::cli {

// Reads lines of any length from a file descriptor with large reads and no
// stdio in between. A line is handed out as a view into the reader's own
// buffer, valid until the next call; the buffer grows with realloc, so that
// a long line is held once, not copied at each doubling.
class LineReader {
  public:
    explicit LineReader(int fd) : fd(fd) {}
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its "\n" and without one "\r" before it (files
    // with Windows line ends). False at the end of the input, or after a
    // read error (then ReadError() is its errno). A read from a descriptor
    // in non-blocking mode waits for input instead of failing.
    bool Next(std::string_view& line);
    int ReadError() const { return readError; }
    // Whether the line just handed out (then empty) was too long for the
    // memory there is: its bytes were read and dropped up to its "\n".
    bool LineLost() const { return lost; }

  private:
    enum class Filled { More, End, NoMemory };
    Filled Fill();

    int fd;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t begin = 0;    // first byte not yet handed out
    std::size_t scanned = 0;  // bytes from begin known to hold no "\n"
    std::size_t end = 0;
    bool atEnd = false;
    bool discarding = false;  // reading past a line that did not fit
    bool lost = false;
    int readError = 0;
};

}  // namespace evalcalc::cli
