#!/usr/bin/env python3
"""eval-cli on a pseudo-terminal, as a person uses it: the banner and the
prompt, editing with the arrow keys, Ctrl+C, completion of the built-in
names with Tab and their list in columns, the prompt's :help, Ctrl+Z and
fg, history kept across two runs, Ctrl+D and quit.

usage: eval_cli_terminal.py EVAL_CLI
"""
import math
import os
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import PROMPT, Terminal as PtyTerminal, check, report  # noqa: E402

CLI = sys.argv[1]
STATE = tempfile.mkdtemp()
LEFT, UP = b"\x1b[D", b"\x1b[A"

class Terminal(PtyTerminal):
    def __init__(self, *args, state=STATE, **options):
        super().__init__(CLI, *args, env={"XDG_STATE_HOME": state, "HOME": state}, **options)

    def step(self, name, keys, answer):
        self.send(*keys)
        ok = self.expect(answer)
        check(name, ok, f"expected {answer!r}, screen so far {self.seen[-400:]!r}")
        return ok

    # The session's own keys end it here (quit, Ctrl+D typed by the step).
    def finish(self, timeout=10):
        return self.wait(timeout)


first = Terminal("--decimal=.")
check("banner", first.expect(b'eval-cli ') and first.expect(b'first build, decimal separator "."'),
      repr(first.seen))
check("prompt", first.expect(PROMPT), repr(first.seen))
# "12*3", two steps left, "4": 124*3.
first.step("arrow keys edit the line", [b"12*3", LEFT, LEFT, b"4", b"\r"], b"\r\n372\r\n")
first.expect(PROMPT)
first.step("an error's answer, its hint above it", [b"2)\r"],
           b"\r\neval-cli: hint: column 2: this ) closes no bracket\r\nError: Wrong bracket placement!\r\n")
first.expect(PROMPT)
first.step("Ctrl+C shows ^C", [b"5+5", b"\x03"], b"^C")
first.expect(PROMPT)
first.step("the line after Ctrl+C", [b"7\r"], b"\r\n7\r\n")
check("Ctrl+C dropped the line", b"57" not in first.seen and b"62" not in first.seen, repr(first.seen))
first.expect(PROMPT)
first.step("Tab lists the names that begin HARC", [b"harc\t"],
           b"HARCCOS(    HARCCOSEC(  HARCCOTAN(  HARCSEC(    HARCSIN(    HARCTAN(\r\n")
first.step("Tab completes HARCCOT", [b"cot\t"], b"HARCCOTAN(")
first.step("the completed call", [b"3)\r"], b"\r\n0.346573590279973\r\n")
first.expect(PROMPT)
first.step("a fault's diagnostic", [b"1/0\r"], b"eval-cli: floating-point fault (code 16)\r\n")
first.expect(PROMPT)
first.send(b"\x04")
check("Ctrl+D ends with status 0", first.finish() == 0)

# The sessions below keep their history apart from the one above.
OTHER_STATE = tempfile.mkdtemp()

# The built-in names as eval-cli lists them: the engine's table.
TABLE = [line.split("\t") for line in subprocess.run(
    [CLI, "--list-names", "--table", "--decimal=.", "--clock=2024-02-29T13:45:30.250"],
    capture_output=True, text=True).stdout.splitlines()]
NAMES = [row[0] for row in TABLE]


def listing(session, keys):
    """The lines a key shows between the line typed and the prompt drawn again."""
    start = len(session.seen)
    session.send(*keys)
    if not session.expect(b"\x1b[Keval> "):
        return None
    return session.seen[start:session.mark].split(b"\r\n")[1:-1]


def columns_problem(lines, items, width):
    """What is wrong with lines as the items in columns that fit width: read
    down the columns they must be the items in order, no line may reach the
    width, and with one row fewer the columns would not fit."""
    if not lines:
        return "no list"
    rows = [line.decode().split() for line in lines]
    read = [rows[r][c] for c in range(len(rows[0])) for r in range(len(rows)) if c < len(rows[r])]
    if read != items:
        return f"read down the columns: {read}"
    if max(len(line) for line in lines) >= width:
        return f"a line of {max(len(line) for line in lines)} characters at width {width}"
    column = max(len(item) for item in items) + 2
    if len(rows) > 1 and math.ceil(len(items) / (len(rows) - 1)) * column - 2 < width:
        return f"{len(rows)} rows where {len(rows) - 1} would fit"
    return None


# Tab on an empty prompt and :help list the names in columns that fit the
# terminal, whatever its width.
for width in (100, 60, 24, 12):
    session = Terminal("--quiet", "--decimal=.", columns=width, state=OTHER_STATE)
    session.expect(PROMPT)
    lines = listing(session, [b"\t"])
    check(f"Tab on an empty prompt, width {width}", columns_problem(lines, [n + "(" for n in NAMES], width) is None,
          f"{columns_problem(lines, [n + '(' for n in NAMES], width)}: {lines}")
    session.send(b":help\r")
    session.expect(b":help\r\n")
    check(f":help's hint, width {width}", session.expect(b"Type :help NAME for what a name does, with an example."),
          repr(session.seen[-300:]))
    lines = session.seen[session.seen.rindex(b":help\r\n") + 7:session.seen.rindex(b"Type :help")].split(b"\r\n")[:-1]
    check(f":help lists the names in columns, width {width}", columns_problem(lines, NAMES, width) is None,
          f"{columns_problem(lines, NAMES, width)}: {lines}")
    session.send(b"\x04")
    check(f"width {width}: ends with status 0", session.finish() == 0)

# :help NAME, in any case, against the engine's table (the same clock and
# separator); commands and unknown names answer in one line, and a line
# that begins with ":" is never evaluated.
session = Terminal("--quiet", "--decimal=.", "--clock=2024-02-29T13:45:30.250", state=OTHER_STATE)
session.expect(PROMPT)
for typed, name in [(b"sqr", "SQR"), (b"Pi", "PI"), (b"harccotan", "HARCCOTAN"), (b"TIMER", "TIMER"),
                    (b"  rnd(", "RND"), (b"weekday", "WEEKDAY")]:
    row = TABLE[NAMES.index(name)]
    call = f"{name}({'x' if row[1] == 'x' else '0'})"
    shown = (f"{call}: {row[2]}\r\n  argument: {row[1]}\r\n  example:  {row[3]} = {row[4]}\r\n").encode()
    session.step(f":help {typed!r}", [b":help " + typed + b"\r"], b"\r\n" + shown + PROMPT)
# An unknown name gets the library's advice: another calculator's spelling
# or the nearest names.
for typed, message in [(b":help sinus", b"eval-cli: no built-in name 'sinus'; the nearest: SIN; :help lists them\r\n"),
                       (b":help sqrt", b"eval-cli: no built-in name 'sqrt'; write SQR(x) for sqrt; :help lists them\r\n"),
                       (b":help NAN", b"eval-cli: no built-in name 'NAN'; the nearest: TAN, ATN, DAY; :help lists them\r\n"),
                       (b":help xyzzy", b"eval-cli: no built-in name 'xyzzy'; :help lists them\r\n"),
                       (b":helps", b"eval-cli: unknown command ':helps'; the commands are :help and :help NAME\r\n"),
                       (b":1+1", b"eval-cli: unknown command ':1+1'; the commands are :help and :help NAME\r\n"),
                       (b" :SQR(4)", b"eval-cli: unknown command ':SQR(4)'; the commands are :help and :help NAME\r\n")]:
    session.step(f"{typed!r} answers in one line", [typed + b"\r"], b"\r\n" + message + PROMPT)
check("no command was evaluated", b"\r\n2\r\n" not in session.seen, repr(session.seen[-300:]))
# Tab after :help completes the name without its bracket.
session.step("Tab after :help", [b":help harccot\t\r"], b"\r\nHARCCOTAN(x): ")
session.expect(PROMPT)
session.step("the session goes on", [b"6*7\r"], b"\r\n42\r\n")
session.expect(PROMPT)
session.send(b"\x04")
check(":help session ends with status 0", session.finish() == 0)

# Ctrl+Z at the prompt stops eval-cli, as a job of a shell (state T); when
# it is continued, as fg does, the prompt and the line typed so far come
# back and the session goes on.
job = Terminal("--quiet", "--decimal=.", job_control=True, state=OTHER_STATE)
job.expect(PROMPT)
job.send(b"12")
job.step("Ctrl+Z shows ^Z", [b"\x1a"], b"^Z\r\n")
deadline = time.monotonic() + 10
while job.state() != "T" and time.monotonic() < deadline:
    time.sleep(0.05)
check("Ctrl+Z stops the process", job.state() == "T", job.state())
os.kill(job.program, signal.SIGCONT)
check("continued, the prompt and the line come back", job.expect(PROMPT + b"12"), repr(job.seen[-200:]))
check("continued, it runs", job.state() in ("S", "R"), job.state())
job.step("the line typed before Ctrl+Z is finished after it", [b"+3\r"], b"\r\n15\r\n")
job.expect(PROMPT)
job.send(b"\x04")
check("Ctrl+D after Ctrl+Z ends with status 0", job.finish() == 0)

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
