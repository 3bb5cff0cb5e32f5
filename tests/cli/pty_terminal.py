"""eval-cli on a pseudo-terminal for the tests: keys in, the screen's bytes
out, as a person at a terminal would see them."""
import fcntl
import os
import pty
import select
import signal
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
    """eval-cli at a pseudo-terminal of the given size. With job_control, a
    small shell stands between: eval-cli runs in a process group of its own
    in the terminal's foreground, as a shell starts a job, so that it can
    be stopped (a stop signal is not delivered to a process group without a
    parent in its session); self.program is then eval-cli's process id."""

    def __init__(self, cli, *args, env=None, rows=30, columns=100, job_control=False):
        environment = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        environment.update(env or {})
        environment.pop("EDITRC", None)
        reading, writing = os.pipe()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.close(reading)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            if job_control:
                _shell(cli, args, environment, writing)
            os.close(writing)
            os.execve(cli, [cli, *args], environment)
        os.close(writing)
        with os.fdopen(reading, "rb") as told:
            self.program = int(told.read() or self.pid)
        self.seen = b""
        self.mark = 0

    def state(self):
        """The program's state letter in /proc (R, S, T, ...)."""
        with open(f"/proc/{self.program}/stat", "rb") as stat:
            return stat.read().rsplit(b")", 1)[1].split()[0].decode()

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
        return self.wait(timeout)

    def wait(self, timeout=10):
        """The exit status, or "still running" (then the program is killed)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
            self.read(0.1)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        return "still running"


def _shell(cli, args, environment, told):
    """Starts eval-cli as a job in the foreground, tells its process id, and
    waits for it as a shell does (through its stops) to end with its status."""
    child = os.fork()
    if child == 0:
        os.close(told)
        os.setpgid(0, 0)
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        os.tcsetpgrp(0, os.getpgrp())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.execve(cli, [cli, *args], environment)
    os.write(told, str(child).encode())
    os.close(told)
    while True:
        _, status = os.waitpid(child, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            code = os.waitstatus_to_exitcode(status)
            os._exit(code if code >= 0 else 128 - code)
