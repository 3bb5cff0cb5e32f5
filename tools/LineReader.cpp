/*
 * Cuts a file descriptor's bytes into lines without copying each line out, in one buffer that
 * grows when a line does not fit. The unread bytes lie from begin to end, and the first scanned of
 * them are known to hold no line break. Next hands out a view into the buffer, valid only until
 * the next call, since Fill may move or reallocate the bytes.
 */
#include "tools/LineReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace evalcalc::cli {

namespace {
constexpr std::size_t kFirstCapacity = 64 * 1024;
}

LineReader::~LineReader() { std::free(buffer); }

bool LineReader::Next(std::string_view& line) {
    for (;;) {
        const std::size_t unscanned = end - begin - scanned;
        const void* found =
            unscanned > 0 ? std::memchr(buffer + begin + scanned, '\n', unscanned) : nullptr;
        std::size_t length = 0;
        std::size_t next = 0;
        if (found != nullptr) {
            length = static_cast<std::size_t>(static_cast<const char*>(found) - (buffer + begin));
            next = begin + length + 1;
        } else if (atEnd) {
            // A last line without a line break still counts, but "a\n" gives one line, not a
            // second empty one.
            if (begin == end) {
                return false;
            }
            length = end - begin;
            next = end;
        } else {
            // Counted from begin, so it stays right when Fill moves the bytes, and a long line is
            // not searched again from its start.
            scanned = end - begin;
            if (!Fill()) {
                atEnd = true;
            }
            continue;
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

// Reads more input behind what is there; false at the end or on an error.
bool LineReader::Fill() {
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
            throw std::bad_alloc();
        }
        buffer = larger;
        capacity = grown;
    }
    for (;;) {
        // There is room for at least one byte here, so 0 means the end of the input.
        const ssize_t count = ::read(fd, buffer + end, capacity - end);
        if (count > 0) {
            end += static_cast<std::size_t>(count);
            return true;
        }
        if (count == 0) {
            return false;
        }
        if (errno != EINTR) {
            readError = errno;
            return false;
        }
    }
}

}  // namespace evalcalc::cli
