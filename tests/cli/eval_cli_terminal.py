#!/usr/bin/env python3
"""eval-cli on a pseudo-terminal, as a person uses it: the banner and the
prompt, editing with the arrow keys, Ctrl+C, completion of the built-in
names with Tab, history kept across two runs, Ctrl+D and quit.

usage: eval_cli_terminal.py EVAL_CLI
"""
import os
import stat
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import PROMPT, Terminal as PtyTerminal, check, report  # noqa: E402

CLI = sys.argv[1]
STATE = tempfile.mkdtemp()
LEFT, UP = b"\x1b[D", b"\x1b[A"

class Terminal(PtyTerminal):
    def __init__(self, *args):
        super().__init__(CLI, *args, env={"XDG_STATE_HOME": STATE, "HOME": STATE})

    def step(self, name, keys, answer):
        self.send(*keys)
        ok = self.expect(answer)
        check(name, ok, f"expected {answer!r}, screen so far {self.seen[-400:]!r}")
        return ok

    def finish(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
            self.read(0.1)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        return "still running"


first = Terminal("--decimal=.")
check("banner", first.expect(b'eval-cli ') and first.expect(b'first build, decimal separator "."'),
      repr(first.seen))
check("prompt", first.expect(PROMPT), repr(first.seen))
# "12*3", two steps left, "4": 124*3.
first.step("arrow keys edit the line", [b"12*3", LEFT, LEFT, b"4", b"\r"], b"\r\n372\r\n")
first.expect(PROMPT)
first.step("an error's answer", [b"2)\r"], b"\r\nError: Wrong bracket placement!\r\n")
first.expect(PROMPT)
first.step("Ctrl+C shows ^C", [b"5+5", b"\x03"], b"^C")
first.expect(PROMPT)
first.step("the line after Ctrl+C", [b"7\r"], b"\r\n7\r\n")
check("Ctrl+C dropped the line", b"57" not in first.seen and b"62" not in first.seen, repr(first.seen))
first.expect(PROMPT)
first.step("Tab lists the names that begin HARC", [b"harc\t"],
           b"HARCSIN(  HARCCOS(  HARCTAN(  HARCSEC(  HARCCOSEC(  HARCCOTAN(")
first.step("Tab completes HARCCOT", [b"cot\t"], b"HARCCOTAN(")
first.step("the completed call", [b"3)\r"], b"\r\n0.346573590279973\r\n")
first.expect(PROMPT)
first.step("a fault's diagnostic", [b"1/0\r"], b"eval-cli: floating-point fault (code 16)\r\n")
first.expect(PROMPT)
first.send(b"\x04")
check("Ctrl+D ends with status 0", first.finish() == 0)

history = os.path.join(STATE, "evalcalc", "history")
check("history file for the user alone", os.path.exists(history) and
      stat.S_IMODE(os.stat(history).st_mode) == 0o600)

second = Terminal("--decimal=.", "--quiet")
check("--quiet: prompt without banner", second.expect(PROMPT) and b"eval-cli" not in second.seen,
      repr(second.seen))
second.step("history from the first run", [UP, UP, b"\r"], b"\r\n0.346573590279973\r\n")
second.expect(PROMPT)
# Back past HARCCOTAN(3) just entered, 1/0, HARCCOTAN(3), 7 and 2).
second.step("older history", [UP] * 6 + [b"\r"], b"\r\n372\r\n")
second.expect(PROMPT)
second.send(b"quit\r")
check("quit ends with status 0", second.finish() == 0)

# The history keeps the last 1,000 entries: a file of 1,005 and one line
# typed leave the last 999 of the file and that line.
with open(history, "wb") as saved:
    saved.write(b"_HiStOrY_V2_\n" + b"".join(b"%d+0\n" % n for n in range(1, 1006)))
third = Terminal("--quiet")
third.expect(PROMPT)
third.step("a line after 1,005 in the file", [b"7*7\r"], b"\r\n49\r\n")
third.expect(PROMPT)
third.send(b"\x04")
third.finish()
with open(history, "rb") as saved:
    entries = saved.read().splitlines()
check("history holds 1,000 entries", len(entries) == 1001 and entries[1] == b"7+0" and entries[-2:] == [b"1005+0", b"7*7"],
      f"{len(entries)} lines, first {entries[:3]}, last {entries[-2:]}")

report()
