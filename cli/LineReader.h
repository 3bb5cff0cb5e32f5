#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace evalcalc::cli {

// Reads lines of any length from a file descriptor with large reads and no
// stdio in between. A line is handed out as a view into the reader's own
// buffer, valid until the next call; the buffer grows with realloc, so that
// a long line is held once, not copied at each doubling.
class LineReader {
  public:
    enum class Mode {
        // "\n" ends a line; the input is read in large blocks to its end.
        Batch,
        // As the line editor reads lines that are not typed at a terminal:
        // "\r" ends a line as "\n" does. Nothing behind the line handed out
        // is taken from the descriptor, so that what follows "quit" is left
        // to whoever reads the input next. A pipe or a file is still read in
        // large blocks, looked at first and then taken as far as the line
        // goes; any other input one byte at a time.
        Prompt,
    };

    explicit LineReader(int fd, Mode mode = Mode::Batch);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line end and without one "\r" before it
    // (files with Windows line ends). False at the end of the input, or
    // after a read error (then ReadError() is its errno). A read from a
    // descriptor in non-blocking mode waits for input instead of failing.
    bool Next(std::string_view& line);
    int ReadError() const { return readError; }
    // Whether the line just handed out (then empty) was too long for the
    // memory there is: its bytes were read and dropped up to its line end.
    bool LineLost() const { return lost; }

  private:
    enum class Filled { More, End, NoMemory };
    // How input is read: taken at once, or looked at and taken later.
    enum class Source { Taken, PipeLook, FileLook, ByteByByte };

    Filled Fill();
    const char* FindLineEnd(const char* from, std::size_t size) const;
    ssize_t Look(char* into, std::size_t size);
    ssize_t LookIntoPipe(char* into, std::size_t size);
    // Takes from the input the bytes looked at up to buffer[through].
    void TakeThrough(std::size_t through);

    int fd;
    Mode mode;
    Source source = Source::Taken;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t begin = 0;    // first byte not yet handed out
    std::size_t scanned = 0;  // bytes from begin known to hold no line end
    std::size_t end = 0;
    std::size_t untaken = 0;  // bytes before end looked at, still in the input
    int lookPipe[2] = {-1, -1};
    bool atEnd = false;
    bool discarding = false;  // reading past a line that did not fit
    bool lost = false;
    int readError = 0;
};

}  // namespace evalcalc::cli
