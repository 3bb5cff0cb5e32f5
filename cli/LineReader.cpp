#include "cli/LineReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/OutputChannel.h"

namespace evalcalc::cli {

namespace {
constexpr std::size_t kFirstCapacity = 64 * 1024;
}

LineReader::~LineReader() {
    std::free(buffer);
}

bool LineReader::Next(std::string_view& line) {
    lost = false;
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
        const ssize_t count = ::read(fd, buffer + end, capacity - end);
        if (count > 0) {
            end += static_cast<std::size_t>(count);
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

}  // namespace evalcalc::cli
