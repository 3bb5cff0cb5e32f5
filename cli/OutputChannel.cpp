/*
 * Gathers text in a fixed buffer and sends it on when the next text would not fit, on Flush, or at
 * a line end in line mode. The first failed write sticks, so later texts are dropped. Destruction
 * does not flush, so the last text needs a Flush.
 */
#include "cli/OutputChannel.h"

#include <cerrno>
#include <cstring>

#include "cli/SystemCalls.h"

namespace evalcalc::cli {

bool WaitUntilReady(int fd, short events) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, -1);
        // POLLERR and POLLHUP count as ready too; the caller's next read or write then meets the
        // error itself.
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitUntilReady(fd, POLLOUT)) {
                return errno;
            }
            continue;
        }
        // A write of 0 sets no errno, so EIO stands in for it.
        return written < 0 ? errno : EIO;
    }
    return 0;
}

void OutputChannel::Write(std::string_view text) {
    if (error != 0) {
        return;
    }
    // With capacity 65536 and 65000 used, 536 bytes still fit; 537 flush first.
    if (used + text.size() > capacity) {
        if (!Flush()) {
            return;
        }
        // Larger than the whole buffer: straight through.
        if (text.size() > capacity) {
            error = WriteAll(fd, text.data(), text.size());
            return;
        }
    }
    std::memcpy(storage + used, text.data(), text.size());
    used += text.size();
    if (lineMode && text.ends_with('\n')) {
        Flush();
    }
}

bool OutputChannel::Flush() {
    if (error == 0 && used > 0) {
        error = WriteAll(fd, storage, used);
        // Emptied even after a failure: part may already be out, and resending would repeat it.
        used = 0;
    }
    return error == 0;
}

OutputChannel& StandardOutput() {
    static char storage[64 * 1024];
    static OutputChannel channel(STDOUT_FILENO, storage, sizeof storage);
    return channel;
}

OutputChannel& StandardError() {
    static char storage[16 * 1024];
    static OutputChannel channel(STDERR_FILENO, storage, sizeof storage);
    return channel;
}

}  // namespace evalcalc::cli
