// Starts a program and measures how long its first top-level window takes
// to be mapped on the X display, and its peak resident memory a moment
// later:
//
//   start_up_timer SETTLE_MS PROGRAM [ARGUMENT ...]
//
// prints "MILLISECONDS PEAK_RSS_KB" and stops the program. Exit status 0 on
// a measurement, 3 when the program ended or gave no window within 20 s
// (a start that could not connect to the display, for example: the caller
// retries), 2 for bad arguments or no display.
//
// The time runs from just before the program is started to the MapNotify of
// a window on the root (there is no window manager under Xvfb: a window is
// on screen as soon as it is mapped). The peak is the kernel's high-water
// mark of the program's resident set (VmHWM), read SETTLE_MS after the map
// so that the first painting is included.

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

long PeakResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: start_up_timer SETTLE_MS PROGRAM [ARGUMENT ...]\n", stderr);
        return 2;
    }
    const int settleMilliseconds = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("start_up_timer: no X display\n", stderr);
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }

    const Clock::time_point deadline = start + std::chrono::seconds(20);
    bool mapped = false;
    Clock::time_point mappedAt;
    while (!mapped && Clock::now() < deadline) {
        while (!mapped && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                mapped = true;
                mappedAt = Clock::now();
            }
        }
        if (mapped) {
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fputs("start_up_timer: the program ended before it showed a window\n", stderr);
            return 3;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 5);
    }
    if (!mapped) {
        std::fputs("start_up_timer: no window within 20 s\n", stderr);
        Stop(pid);
        return 3;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMilliseconds));
    const long peak = PeakResidentKilobytes(pid);
    Stop(pid);
    XCloseDisplay(display);
    const auto microseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(mappedAt - start).count();
    std::printf("%.1f %ld\n", static_cast<double>(microseconds) / 1000.0, peak);
    return 0;
}
