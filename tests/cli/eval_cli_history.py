#!/usr/bin/env python3
"""The history of eval-cli's prompt against what may lie in its place: one
table of cases, each a state folder made up before a session at a
pseudo-terminal, the lines typed there and what the session and the
folder must show afterwards. Then the same file from two sessions at once,
and a session whose input is piped.

usage: eval_cli_history.py EVAL_CLI
"""
import os
import stat
import subprocess
import sys
import tempfile

from pty_terminal import PROMPT, Terminal, check, report

CLI = sys.argv[1]
UP = b"\x1b[A"
OFF = b"eval-cli: history is off for this session: "
COOKIE = b"_HiStOrY_V2_\n"

def folder(state):
    return os.path.join(state, "evalcalc")


def history(state):
    return os.path.join(folder(state), "history")


def read(path):
    with open(path, "rb") as file:
        return file.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def link_file(state):
    write(os.path.join(state, "precious"), b"data\n")
    os.chmod(os.path.join(state, "precious"), 0o644)
    os.makedirs(folder(state), mode=0o700)
    os.symlink("../precious", history(state))


def link_file_kept(state):
    return (read(os.path.join(state, "precious")) == b"data\n" and
            stat.S_IMODE(os.stat(os.path.join(state, "precious")).st_mode) == 0o644 and
            os.path.islink(history(state)))


def link_folder(state):
    os.makedirs(os.path.join(state, "elsewhere"), mode=0o700)
    os.symlink("elsewhere", folder(state))


def folder_mode(mode):
    def make(state):
        os.makedirs(folder(state))
        os.chmod(folder(state), mode)
    return make


def other_owner(state):
    os.makedirs(folder(state), mode=0o700)
    os.chown(folder(state), 65534, 65534)


def fifo(state):
    os.makedirs(folder(state), mode=0o700)
    os.mkfifo(history(state), 0o600)


def link_zero(state):
    os.makedirs(folder(state), mode=0o700)
    os.symlink("/dev/zero", history(state))


BIG = COOKIE + b"1+1\n" * 300_000


def file_of(data):
    return lambda state: write(history(state), data)


def file_is(data):
    return lambda state: read(history(state)) == data


def nothing_written(state):
    return not os.path.lexists(history(state))


LONG = b"1+" * 2100 + b"1"  # 4,201 bytes
CRAFTED = (COOKIE + b"\\xZ\n" + b"1\\040+\\0401\n" + b"\\\n" + b"\\40\n" + b"9*9\n" + b"\\400\n" +
           b"\\061+1\n" + b"2 +2\n" + b"\\000\n" + b"\\012\n" + b"abc")
# name, setup, lines typed with what each must answer, whether history is off
# (one line on the terminal), what the state folder must show afterwards
CASES = [
    ("a link in place of the file", link_file, [(b"7*6", b"42")], True, link_file_kept),
    ("a link in place of the folder", link_folder, [(b"7*6", b"42")], True,
     lambda state: os.listdir(os.path.join(state, "elsewhere")) == []),
    ("a folder others may write to", folder_mode(0o777), [(b"7*6", b"42")], True, nothing_written),
    ("a folder the group may write to", folder_mode(0o770), [(b"7*6", b"42")], True, nothing_written),
    ("a FIFO in place of the file", fifo, [(b"7*6", b"42")], True,
     lambda state: stat.S_ISFIFO(os.lstat(history(state)).st_mode)),
    ("a link to /dev/zero", link_zero, [(b"7*6", b"42")], True,
     lambda state: os.readlink(history(state)) == "/dev/zero"),
    ("a file over 1 MB", file_of(BIG), [(b"7*6", b"42")], True, file_is(BIG)),
    ("no folder yet: made for the user alone", lambda state: None, [(b"7*6", b"42")], False,
     lambda state: stat.S_IMODE(os.stat(folder(state)).st_mode) == 0o700 and
     stat.S_IMODE(os.stat(history(state)).st_mode) == 0o600 and
     read(history(state)) == COOKIE + b"7*6\n"),
    # Only the lines the saves write are read: "1 + 1" and "9*9" here.
    ("crafted escapes", file_of(CRAFTED), [(UP, b"81"), (UP + UP, b"2")], False,
     file_is(COOKIE + b"1\\040+\\0401\n9*9\n1\\040+\\0401\n")),
    ("an entry over 4 KB in the file is dropped", file_of(COOKIE + LONG + b"\n5*5\n"),
     [(UP, b"25"), (b"2*2", b"4")], False, file_is(COOKIE + b"5*5\n2*2\n")),
    ("a line over 4 KB is answered, not kept", lambda state: None,
     [(LONG, b"2101"), (b"3*3", b"9")], False, file_is(COOKIE + b"3*3\n")),
    ("spaces, a backslash, UTF-8 written escaped", lambda state: None,
     [(b"2 * 3", b"6"), (b"4\\2", b"Error:"), (b"1+\xc3\xa9", b"Error:")], False,
     file_is(COOKIE + b"2\\040*\\0403\n4\\1342\n1+\\303\\251\n")),
    ("a recalled line with a space", file_of(COOKIE + b"2\\040*\\0403\n"), [(UP, b"6")], False,
     file_is(COOKIE + b"2\\040*\\0403\n")),
]
if os.getuid() == 0:
    CASES.append(("a folder of another user", other_owner, [(b"7*6", b"42")], True, nothing_written))

for name, setup, lines, off, after in CASES:
    state = tempfile.mkdtemp()
    setup(state)
    session = Terminal(CLI, "--quiet", "--decimal=.", env={"XDG_STATE_HOME": state, "HOME": state})
    started = session.expect(PROMPT, timeout=5)
    check(f"{name}: the prompt comes", started, repr(session.seen[-300:]))
    if not started:
        session.finish()
        continue
    for keys, answer in lines:
        # In pieces: a terminal's input queue holds 4 KB, and a slow reader
        # (a sanitizer build) would see the rest dropped.
        session.send(*[keys[at:at + 512] for at in range(0, len(keys), 512)], b"\r")
        check(f"{name}: {keys[:20]!r} answers {answer!r}",
              session.expect(b"\r\n" + answer) and session.expect(PROMPT), repr(session.seen[-300:]))
    check(f"{name}: ends with status 0", session.finish() == 0)
    shown = session.seen.count(OFF)
    check(f"{name}: history {'off' if off else 'on'}", shown == (1 if off else 0), repr(session.seen[-300:]))
    check(f"{name}: the state folder afterwards", after(state), repr(os.listdir(folder(state))
          if os.path.isdir(folder(state)) else None))

# Two sessions at once keep each other's lines.
state = tempfile.mkdtemp()
env = {"XDG_STATE_HOME": state, "HOME": state}
first = Terminal(CLI, "--quiet", env=env)
second = Terminal(CLI, "--quiet", env=env)
for session, keys, answer in [(first, b"1+1", b"2"), (second, b"2+2", b"4"), (first, b"3+3", b"6"),
                              (second, b"4+4", b"8")]:
    session.expect(PROMPT)
    session.send(keys, b"\r")
    check(f"two sessions: {keys!r}", session.expect(b"\r\n" + answer + b"\r\n"), repr(session.seen[-200:]))
first.finish()
second.finish()
check("two sessions keep every line", read(history(state)) == COOKIE + b"1+1\n2+2\n3+3\n4+4\n",
      repr(read(history(state))))

# Lines piped into -i are a script's, not the user's.
state = tempfile.mkdtemp()
done = subprocess.run([CLI, "-i", "--quiet"], input=b"7*6\n", capture_output=True,
                      env=dict(os.environ, XDG_STATE_HOME=state))
check("piped -i: answered", done.stdout == PROMPT + b"42\n" + PROMPT + b"\n", repr(done.stdout))
check("piped -i: no history written", not os.path.exists(folder(state)), repr(os.listdir(state)))

report()
