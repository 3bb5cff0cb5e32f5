"""eval-cli on a pseudo-terminal for the tests: keys in, the screen's bytes
out, as a person at a terminal would see them."""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

PROMPT = b"eval> "

# The tally of a script's checks: check() for each, report() at the end.
failures = []
passes = 0


def check(name, ok, detail=""):
    global passes
    if ok:
        passes += 1
    else:
        failures.append(f"{name}: {detail}")


def report():
    """Prints the failures and the tally, and ends with 1 when any failed."""
    for failure in failures:
        print("FAIL", failure)
    print(f"{passes} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


class Terminal:
    def __init__(self, cli, *args, env=None):
        environment = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        environment.update(env or {})
        environment.pop("EDITRC", None)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
            os.execve(cli, [cli, *args], environment)
        self.seen = b""
        self.mark = 0

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        self.seen += data
        return bool(data)

    def expect(self, text, timeout=10):
        """Waits for text after what was expected before; answers whether it came."""
        deadline = time.monotonic() + timeout
        while text not in self.seen[self.mark:]:
            left = deadline - time.monotonic()
            if left <= 0 or not self.read(left):
                return False
        self.mark = self.seen.index(text, self.mark) + len(text)
        return True

    def send(self, *keys):
        for key in keys:
            os.write(self.fd, key)
            time.sleep(0.05)

    def finish(self, timeout=10):
        """Ctrl+D, then the exit status, or "still running"."""
        self.send(b"\x04")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
            self.read(0.1)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        return "still running"
