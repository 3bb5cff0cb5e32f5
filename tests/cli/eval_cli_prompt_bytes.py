#!/usr/bin/env python3
"""The prompt evaluates the bytes typed as batch mode evaluates the same
bytes, or refuses the line with a message; it never evaluates another text.
One table: the locale, the bytes of a line, and whether the prompt answers
it as batch mode does or refuses it; at a pseudo-terminal and with -i on a
pipe.

usage: eval_cli_prompt_bytes.py EVAL_CLI
"""
import os
import subprocess
import sys
import tempfile

from pty_terminal import PROMPT, Terminal, check, report

CLI = sys.argv[1]
REFUSED = b"eval-cli: line not evaluated: it holds bytes that are not characters"

def batch(locale, line):
    done = subprocess.run([CLI, "--decimal=."], input=line + b"\n", capture_output=True,
                          env=dict(os.environ, LC_ALL=locale))
    return done.stdout.rstrip(b"\n")


SAME, REFUSE = "as batch mode", "refused"
# locale, bytes of the line, what the prompt does with them
CASES = [
    ("C.UTF-8", b"2*3", SAME),
    ("C.UTF-8", b"1+1\xc3\xa9", SAME),          # an e acute in UTF-8
    ("C.UTF-8", b"\xe2\x82\xac5", SAME),        # a euro sign
    ("C.UTF-8", b"1+1\xe9", REFUSE),            # Latin-1's e acute alone
    ("C.UTF-8", b"\xff1+1", REFUSE),
    ("C.UTF-8", b"1+\xc3", REFUSE),             # a sequence cut short by the line end
    ("C.UTF-8", b"1+\xed\xa0\x80", REFUSE),     # a surrogate
    ("C", b"2*3", SAME),
    ("C", b"1+1\xe9", REFUSE),
    ("C", b"1+1\xc3\xa9", REFUSE),
]

for locale, line, want in CASES:
    answer = batch(locale, line)
    name = f"{locale} {line!r}"
    state = tempfile.mkdtemp()
    session = Terminal(CLI, "--quiet", "--decimal=.", env={"LC_ALL": locale, "XDG_STATE_HOME": state})
    session.expect(PROMPT)
    # A line after it shows that the session goes on.
    session.send(line, b"\r", b"6*7\r")
    if want == SAME:
        check(f"{name} at the prompt: {want}", session.expect(b"\r\n" + answer + b"\r\n"),
              repr(session.seen[-300:]))
    else:
        check(f"{name} at the prompt: {want}", session.expect(REFUSED) and answer not in session.seen,
              f"batch answers {answer!r}, screen {session.seen[-300:]!r}")
    check(f"{name}: the next line", session.expect(b"\r\n42\r\n"), repr(session.seen[-300:]))
    check(f"{name}: status 0", session.finish() == 0)

    # -i on a pipe reads through the same decoding.
    done = subprocess.run([CLI, "-i", "--quiet", "--decimal=."], input=line + b"\n6*7\n",
                          capture_output=True, env=dict(os.environ, LC_ALL=locale, XDG_STATE_HOME=state))
    want_out = PROMPT + (answer + b"\n" if want == SAME else b"") + PROMPT + b"42\n" + PROMPT + b"\n"
    check(f"{name} with -i on a pipe: {want}", (done.stdout, REFUSED in done.stderr) ==
          (want_out, want == REFUSE), repr((done.stdout, done.stderr)))

report()
