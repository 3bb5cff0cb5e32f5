#!/usr/bin/env python3
"""eval-cli's conventions as a table: command line, standard input and where
standard output goes, against the expected standard output, standard error
and exit status. Then --json read back by a JSON parser, the examples of
--help run as written, and the bash completion of the options.

usage: eval_cli_cases.py EVAL_CLI COMPLETION_FILE [--without-terminal]

--without-terminal: the eval-cli under test was built without interactive
mode, so -i must be refused.
"""
import json
import os
import re
import resource
import select
import signal
import subprocess
import sys
import tempfile

CLI, COMPLETION = sys.argv[1], sys.argv[2]
WITH_TERMINAL = "--without-terminal" not in sys.argv[3:]
USAGE = subprocess.run([CLI, "--help"], capture_output=True, text=True).stdout.split("\n\n")[0] + "\n"
failures = []
passes = 0


def run(args, stdin="", stdout="pipe", env=None, stderr="pipe"):
    """Runs eval-cli; stdout is "pipe", "full" (/dev/full), "closed" (a pipe
    whose reading end is closed before the program starts), "shut" (the
    descriptor itself closed, as >&- does) or ("limit", N): a file that takes
    N bytes, then fails as a full disk does. stderr is "pipe", "full" or
    "shut"; unless "pipe", what it would have shown is given as ""."""
    environment = dict(os.environ, LC_ALL="C", **(env or {}))
    read_end = write_end = None
    shut = []
    limit = None
    opened = []
    if stdout == "full":
        target = open("/dev/full", "wb")
        opened.append(target)
    elif stdout == "closed":
        read_end, write_end = os.pipe()
        os.close(read_end)
        target = write_end
    elif stdout == "shut":
        target, shut = subprocess.DEVNULL, shut + [1]
    elif isinstance(stdout, tuple):
        target, limit = tempfile.TemporaryFile(), stdout[1]
        opened.append(target)
    else:
        target = subprocess.PIPE
    error_target = subprocess.PIPE
    if stderr == "full":
        error_target = open("/dev/full", "wb")
        opened.append(error_target)
    elif stderr == "shut":
        error_target, shut = subprocess.DEVNULL, shut + [2]

    def prepare():
        # EFBIG, not a signal, past the limit: the program sees a failed write.
        if limit is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        for fd in shut:
            os.close(fd)

    try:
        done = subprocess.run([CLI] + args, input=stdin.encode("latin-1") if isinstance(stdin, str) else stdin,
                              stdout=target, stderr=error_target, env=environment, timeout=60,
                              preexec_fn=prepare if shut or limit is not None else None)
        if limit is not None:
            target.seek(0)
            done.stdout = target.read()
    finally:
        for file in opened:
            file.close()
        if write_end is not None:
            os.close(write_end)
    out = done.stdout.decode("utf-8", "replace") if done.stdout is not None else ""
    err = done.stderr.decode("utf-8", "replace") if done.stderr is not None else ""
    return out, err, done.returncode


def check(name, want, got):
    global passes
    if want == got:
        passes += 1
    else:
        failures.append(f"{name}\n  want {want!r}\n  got  {got!r}")


FAULT16 = "eval-cli: floating-point fault (code 16)\n"
BRACKET_HINT = "eval-cli: hint: column 2: this ) closes no bracket\n"
SEPARATOR_RULE = ("a decimal separator is one punctuation mark or symbol (not a letter, digit, "
                  "space, bracket, sign or operator)")
HELP = subprocess.run([CLI, "--help"], capture_output=True, text=True).stdout
VERSION = subprocess.run([CLI, "--version"], capture_output=True, text=True).stdout


def table_row(text):
    """What --table answers for one text alone, from the engine's own answer
    to it as a single argument."""
    return subprocess.run([CLI, "--table", "--decimal=.", "--", text], capture_output=True,
                          text=True).stdout.rstrip("\n")

# name, arguments, standard input, standard output, (stdout, stderr, status)
CASES = [
    ("unknown option is named", ["--foo", "1"], "", "pipe",
     ("", "eval-cli: unknown option '--foo'\n" + USAGE, 2)),
    ("unknown option after expressions", ["1+1", "--Table"], "", "pipe",
     ("", "eval-cli: unknown option '--Table'\n" + USAGE, 2)),
    ("flag with a value", ["--table=yes", "1"], "", "pipe",
     ("", "eval-cli: option '--table' takes no value\n" + USAGE, 2)),
    ("--decimal without a value", ["1", "--decimal"], "", "pipe",
     ("", "eval-cli: option '--decimal' needs a value, as in --decimal=, or --decimal ,\n" + USAGE, 2)),
    ("--decimal SEP as two arguments", ["--decimal", ",", "1/2"], "", "pipe", ("0,5\n", "", 0)),
    ("--decimal SEP takes the next argument, whatever it is", ["--decimal", "--", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '--': " + SEPARATOR_RULE + "\n" + USAGE, 2)),
    ("--decimal SEP of two characters", ["--decimal", "ab", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator 'ab': " + SEPARATOR_RULE + "\n" + USAGE, 2)),
    ("-h is --help", ["-h"], "", "pipe", (HELP, "", 0)),
    ("-V is --version", ["1+1", "-V"], "", "pipe", (VERSION, "", 0)),
    # A failed line's hint goes to standard error.
    ("-h after -- is an expression", ["--", "-h"], "", "pipe",
     ("Error: Wrong sign or bracket placement!\n", "eval-cli: hint: column 2: no built-in name h\n", 1)),
    ("-H is no option", ["-H"], "", "pipe",
     ("Error: Wrong sign or bracket placement!\n", "eval-cli: hint: column 2: no built-in name H\n", 1)),
    # "-" reads standard input in its place among the expressions.
    ("- between expressions", ["--decimal=.", "1+1", "-", "3/2"], "2^3\n\n# skipped\n2)\n", "pipe",
     ("2\n8\nError: Wrong bracket placement!\n1.5\n", BRACKET_HINT, 1)),
    ("- after --", ["--", "-"], "4*4\n", "pipe", ("16\n", "", 0)),
    ("- twice: the second finds the input's end", ["-", "7", "-"], "5\n", "pipe", ("5\n7\n", "", 0)),
    ("- in --table answers every line", ["--table", "1", "-", "2"], "3\n\n#4\n", "pipe",
     ("0\t1\t\t\n0\t3\t\t\n2\tError: Wrong syntax!\t\t\n4\tError: Wrong sign or bracket placement!\t\t\n"
      "0\t2\t\t\n", "", 0)),
    ("--decimal of two characters", ["--decimal=ab", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator 'ab': " + SEPARATOR_RULE + "\n" + USAGE, 2)),
    ("--decimal empty", ["--decimal=", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '': " + SEPARATOR_RULE + "\n" + USAGE, 2)),
    # A control character would split or hide a line of output.
    ("--decimal a tab", ["--decimal=\t", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '\t': " + SEPARATOR_RULE + "\n" + USAGE, 2)),
    ("--decimal a line break", ["--decimal=\n", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '\n': " + SEPARATOR_RULE + "\n" + USAGE, 2)),
    ("--decimal of two code points", ["--decimal=\u00e9\u00e9", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '\u00e9\u00e9': " + SEPARATOR_RULE + "\n" + USAGE, 2)),
    # The separator stands between an answer's digits: "5" would write 1.5 as "155".
    ("--decimal a digit", ["--decimal=5", "3/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '5': " + SEPARATOR_RULE + "\n" + USAGE, 2)),
    ("--decimal an invisible character", ["--decimal=\u200b", "3/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '\u200b': " + SEPARATOR_RULE + "\n" + USAGE, 2)),
    ("--decimal one two-byte character", ["--decimal=\u00b7", "1/2"], "", "pipe", ("0\u00b75\n", "", 0)),
    ("--decimal one four-byte character", ["--decimal=\U0001F600", "3/2"], "", "pipe",
     ("1\U0001F6005\n", "", 0)),
    ("--table and --json together", ["--table", "--json", "1"], "", "pipe",
     ("", "eval-cli: options '--table' and '--json' exclude each other\n" + USAGE, 2)),
    ("full disk", ["1+1"], "", "full",
     ("", "eval-cli: cannot write standard output: No space left on device\n", 3)),
    ("full disk, batch input", [], "1+1\n2+2\n", "full",
     ("", "eval-cli: cannot write standard output: No space left on device\n", 3)),
    ("closed pipe: quiet, not success", ["1+1"], "", "closed", ("", "", 3)),
    ("closed pipe, batch input", [], "1+1\n" * 100000, "closed", ("", "", 3)),
    ("blank and comment lines skipped", ["--decimal=."], "1+1\n\n   \n# a comment\n  # indented\n2*3\n", "pipe",
     ("2\n6\n", "", 0)),
    # Machine output answers them as the engine answers their text; the
    # exit status stays that of plain output.
    ("blank and comment lines answered in --table", ["--table", "--decimal=."],
     "1+1\n\n   \n# a comment\n  # indented\n2*3\n", "pipe",
     ("".join(f"{table_row(text)}\n" for text in ["1+1", "", "   ", "# a comment", "  # indented", "2*3"]), "", 0)),
    ("only blank and comment lines, --table", ["--table"], "\n#x\n", "pipe",
     ("2\tError: Wrong syntax!\t\t\n" * 2, "", 0)),
    ("a comment is no success in --json either", ["--json"], "#1+1\n2)\n", "pipe",
     ('{"line":1,"code":4,"text":"Error: Wrong sign or bracket placement!","value":null,"ok":false,"boxes":[],"fault":null,'
      '"hint":null}\n'
      '{"line":2,"code":8,"text":"Error: Wrong bracket placement!","value":null,"ok":false,"boxes":[],"fault":null,'
      '"hint":{"column":2,"text":"this ) closes no bracket"}}\n', "", 1)),
    ("only blank and comment lines", [], "\n   \n#x\n", "pipe", ("", "", 0)),
    ("a comment is no success either", [], "#1+1\n2)\n", "pipe",
     ("Error: Wrong bracket placement!\n", BRACKET_HINT, 1)),
    ("one trailing CR is dropped", ["--decimal=."], "1.5+1\r\n2\r\r\n", "pipe",
     ("2.5\nError: Wrong sign or bracket placement!\n", "", 1)),
    ("last line without a line end", [], "1+1\n2+2", "pipe", ("2\n4\n", "", 0)),
    ("1/0: empty answer, diagnostic", ["1/0"], "", "pipe", ("\n", FAULT16, 1)),
    ("1/0 from standard input", [], "1/0\n1+1\n", "pipe", ("\n2\n", FAULT16, 1)),
    ("1/0 in --table: unchanged", ["--table", "1/0"], "", "pipe", ("16\t\t\t\n", "", 1)),
    ("escaped fault in --table: the engine's code, the message last", ["--table", "10^308+10^308"], "", "pipe",
     ("0\t\t\tFloating point overflow\n", "", 1)),
    ("outermost overflow", ["10^308+10^308"], "", "pipe", ("\n", "Floating point overflow.\n", 1)),
    ("box before the answer", ["10^400"], "", "pipe", ("INF\n", "pow: OVERFLOW error\n", 0)),
    ("second build faults", ["--second-build", "10^400"], "", "pipe", ("\n", FAULT16, 1)),
    ("-i is an option, -2 an expression", ["-2^2"], "", "pipe", ("-4\n", "", 0)),
    ("--line-buffered answers as usual", ["--line-buffered", "--decimal=,"], "1/4\n2)\n", "pipe",
     ("0,25\nError: Wrong bracket placement!\n", BRACKET_HINT, 1)),
    ("interactive on a pipe, --quiet: the prompt shows", ["-i", "--quiet"], "1+1\n2)\nquit\n3\n", "pipe",
     ("eval> 2\neval> Error: Wrong bracket placement!\neval> \n", BRACKET_HINT, 0) if WITH_TERMINAL else
     ("", "eval-cli: interactive mode (-i) is not available in this build\n", 2)),
    ("interactive on a pipe, banner, prompt, :help, end of input", ["-i", "--decimal=."],
     ":help pi\n\n:nope\n3*3\n", "pipe",
     ('eval-cli ' + VERSION.split()[1] + ', first build, decimal separator "." (Ctrl+D or quit to leave)\n'
      "eval> PI(0): pi to 15 digits\n  argument: ignored\n  example:  PI(0) = 3.14159265358979\n"
      "eval> eval> eval> 9\neval> \n",
      "eval-cli: unknown command ':nope'; the commands are :help and :help NAME\n", 0) if WITH_TERMINAL else
     ("", "eval-cli: interactive mode (-i) is not available in this build\n", 2)),
    # Piped lines are read as the line editor reads them without a
    # terminal: "\r" ends a line as "\n" does, so "\r\n" ends two.
    ("interactive on a pipe: \\r ends a line", ["-i", "--quiet", "--table"], "1+1\r2+2\r\n3+3", "pipe",
     ("eval> 0\t2\t\t\neval> 0\t4\t\t\neval> 2\tError: Wrong syntax!\t\t\neval> 0\t6\t\t\neval> \n", "", 0)
     if WITH_TERMINAL else ("", "eval-cli: interactive mode (-i) is not available in this build\n", 2)),
    ("interactive on a pipe: a NUL byte is part of the line, as in batch mode", ["-i", "--quiet", "--table"],
     "1+1\x002\n", "pipe",
     ("eval> " + subprocess.run([CLI, "--table"], input=b"1+1\x002\n", capture_output=True).stdout.decode()
      + "eval> \n", "", 0)
     if WITH_TERMINAL else ("", "eval-cli: interactive mode (-i) is not available in this build\n", 2)),
    ("a line of a megabyte", ["--decimal=."], "1+" * 500000 + "1\n", "pipe", ("500001\n", "", 0)),
    ("a megabyte of short lines", [], "1+1\n" * 250000, "pipe", ("2\n" * 250000, "", 0)),
    ("a stray ')' is found before any piece runs: no box", ["--table", "10^400+2)", "10^400*2)"], "", "pipe",
     ("8\tError: Wrong bracket placement!\t\t\n" * 2, "", 1)),
    ("decimal separator from the locale", [], "1/2\n", "pipe", ("0.5\n", "", 0)),
    # 2024-02-29 was a Thursday (5); TIMER counts the seconds since midnight.
    ("--clock fixes the date and time functions",
     ["--clock=2024-02-29T13:45:30.250", "--decimal=."],
     "YEAR(0)\nMONTH(0)\nDAY(0)\nWEEKDAY(0)\nHOUR(0)\nMINUTE(0)\nSECOND(0)\nTIMER(0)\n", "pipe",
     ("2024\n2\n29\n5\n13\n45\n30\n49530.25\n", "", 0)),
    ("--clock without milliseconds, before 1899-12-30",
     ["--clock=1899-12-29T23:59:59", "--table"], "DAY(0)*100+HOUR(0)\nWEEKDAY(0)+SECOND(0)\n", "pipe",
     ("0\t2923\t\t\n0\t65\t\t\n", "", 0)),
    ("--clock in the second build", ["--second-build", "--clock=0001-01-01T00:00:00.999", "--table"],
     "YEAR(0)\nTIMER(0)*1000\n", "pipe", ("0\t1\t\t\n0\t999.000012874603\t\t\n", "", 0)),
] + [
    (f"--clock={time} is refused", [f"--clock={time}", "1"], "", "pipe",
     ("", f"eval-cli: invalid time '{time}' for --clock: a date and time YYYY-MM-DDTHH:MM:SS[.mmm] "
          "expected\n" + USAGE, 2))
    for time in ["2023-02-29T12:00:00", "2024-04-31T12:00:00", "2024-13-01T00:00:00", "0000-01-01T00:00:00",
                 "2024-01-01T24:00:00", "2024-01-01T00:60:00", "2024-01-01T00:00:60", "2024-01-01",
                 "2024-01-01 12:00:00", "2024-1-01T12:00:00", "2024-01-01T12:00:00.5",
                 "2024-01-01T12:00:00,500", "2024-01-01T12:00:00.5000", "+024-01-01T12:00:00", ""]
] + [
    ("--clock without a value", ["--clock", "1"], "", "pipe",
     ("", "eval-cli: option '--clock' needs a value, as in --clock=2024-02-29T13:45:30\n" + USAGE, 2)),
]

for name, args, stdin, stdout, want in CASES:
    env = {"XDG_STATE_HOME": tempfile.mkdtemp()}
    check(f"{name}: {args}", want, run(args, stdin, stdout, env))

# Every mode that writes to standard output, against a full disk, a closed
# descriptor and a file that takes only the first half: status 3 and the
# reason, as for answers, and no byte beyond what was taken.
WRITING_MODES = [
    ("--list-names", ["--list-names"], ""),
    ("--list-names --table", ["--list-names", "--table"], ""),
    ("--help", ["--help"], ""),
    ("-h", ["-h"], ""),
    ("--version", ["--version"], ""),
    ("plain answers", ["1+1", "2+2"], ""),
    ("plain answers of standard input", [], "1+1\n2+2\n"),
    ("--table", ["--table", "1+1"], ""),
    ("--json", ["--json", "1+1"], ""),
] + ([
    ("-i: banner, prompt and answer", ["-i"], "1+1\n"),
    # Half of it ends inside the list that :help writes.
    ("-i: :help at the prompt", ["-i", "--quiet"], ":help\n"),
] if WITH_TERMINAL else [])
for name, args, stdin in WRITING_MODES:
    whole = run(args, stdin)[0]
    for stdout, taken, reason in [("full", "", "No space left on device"), ("shut", "", "Bad file descriptor"),
                                  (("limit", len(whole) // 2), whole[:len(whole) // 2], "File too large")]:
        check(f"{name}, standard output {stdout}",
              (taken, f"eval-cli: cannot write standard output: {reason}\n", 3), run(args, stdin, stdout))

# A message that standard error cannot take is a failed write as well; the
# answers still go out. Nothing to say is no failure, and a usage error
# keeps its own status.
# name, arguments, standard input, standard output, status
UNSAID_CASES = [
    ("a fault's diagnostic", ["1/0"], "", "pipe", 3),
    ("a box beside an answer", ["10^400"], "", "pipe", 3),
    ("standard output's failure", ["1+1"], "", "full", 3),
    ("nothing to say", ["1+1"], "", "pipe", 0),
    ("a usage error", ["--bogus"], "", "pipe", 2),
] + ([
    ("-i: an unknown command", ["-i", "--quiet"], ":nope\n1+1\n", "pipe", 3),
] if WITH_TERMINAL else [])
for name, args, stdin, stdout, status in UNSAID_CASES:
    answers = run(args, stdin, stdout)[0]
    for stderr in ["full", "shut"]:
        check(f"{name}, standard error {stderr}", (answers, "", status), run(args, stdin, stdout, stderr=stderr))

# Standard input that cannot be read (a folder: EISDIR) ends the run with
# 3 and the reason, at the prompt as in batch mode.
UNREADABLE = "eval-cli: cannot read standard input: Is a directory\n"
for args, out in [([], ""), (["--table", "1", "-"], "0\t1\t\t\n")] + (
        [(["-i", "--quiet"], "eval> \n")] if WITH_TERMINAL else []):
    folder = os.open("/", os.O_RDONLY)
    try:
        done = subprocess.run([CLI] + args, stdin=folder, capture_output=True, timeout=60)
    finally:
        os.close(folder)
    check(f"standard input a folder: {args}", (out, UNREADABLE, 3),
          (done.stdout.decode(), done.stderr.decode(), done.returncode))

# What follows "quit" is left to whoever reads the input next, though the
# prompt reads a pipe or a file in blocks: many lines before it, many after.
if WITH_TERMINAL:
    before, after = "1+1\n" * 20000 + "2\r3\n", "4\n" * 50000
    for kind in ["pipe", "file"]:
        with tempfile.TemporaryFile() as source:
            source.write((before + "quit\n" + after).encode())
            source.seek(0)
            feed = {"input": (before + "quit\n" + after).encode()} if kind == "pipe" else {"stdin": source}
            done = subprocess.run(["bash", "-c", '"$0" -i --quiet; echo left:; exec cat', CLI],
                                  capture_output=True, timeout=60, **feed)
        check(f"-i on a {kind}: the input after quit is left unread",
              ("eval> 2\n" * 20001 + "eval> 3\neval> \nleft:\n" + after, 0),
              (done.stdout.decode(), done.returncode))

# Interleaved answers on one stream keep their order line by line when asked.
out = subprocess.run(f"'{CLI}' --line-buffered 1 10^400 2 2>&1", shell=True, capture_output=True,
                     text=True).stdout
check("--line-buffered keeps stderr and stdout in order", "1\npow: OVERFLOW error\nINF\n2\n", out)

# A newcomer's spelling: the answer as ever, the hint beside it.
done = subprocess.run([CLI, "--json", "sqrt(2)", "2*-3"], capture_output=True, text=True)
check("--json carries a failed line's hint",
      [{"column": 1, "text": "write SQR(x) for sqrt("},
       {"column": 3, "text": "a sign after an operator needs brackets: write *(-3) for *-3"}],
      [json.loads(line)["hint"] for line in done.stdout.splitlines()])
done = subprocess.run([CLI, "pi*2"], capture_output=True, text=True)
check("the hint on standard error, the answer unchanged",
      ("Error: Wrong syntax!\n", "eval-cli: hint: column 1: PI takes its argument in brackets: write PI(0)\n"),
      (done.stdout, done.stderr))

# --json: the schema of eval-cli(1), held strictly: exactly these members,
# each of exactly its type (an int is no bool, a number no NaN).
SCHEMA = {
    "line": lambda v: type(v) is int and v >= 1,
    "code": lambda v: type(v) is int,
    "text": lambda v: type(v) is str,
    "value": lambda v: v is None or type(v) in (int, float),
    "ok": lambda v: type(v) is bool,
    "boxes": lambda v: type(v) is list and all(type(box) is str for box in v),
    "fault": lambda v: v is None or type(v) is str,
    "hint": lambda v: v is None or (type(v) is dict and sorted(v) == ["column", "text"]
                                    and type(v["column"]) is int and v["column"] >= 1
                                    and type(v["text"]) is str and v["text"] != ""),
}


def unique_members(pairs):
    names = [name for name, _ in pairs]
    if len(names) != len(set(names)):
        raise ValueError(f"a member twice: {names}")
    return dict(pairs)


def refuse_constant(name):
    raise ValueError(f"{name} is no JSON number")


def decode_answer(line):
    """One line of --json output as a dict, or the reason it breaks the schema."""
    try:
        answer = json.loads(line.decode("utf-8"), object_pairs_hook=unique_members,
                            parse_constant=refuse_constant)
    except (ValueError, UnicodeDecodeError) as problem:
        return f"not JSON: {problem}: {line!r}"
    if type(answer) is not dict or sorted(answer) != sorted(SCHEMA):
        return f"members {sorted(answer) if type(answer) is dict else type(answer)}, not {sorted(SCHEMA)}"
    wrong = [name for name, fits in SCHEMA.items() if not fits(answer[name])]
    return f"members of the wrong type: {wrong} in {answer}" if wrong else answer


JSON_CASES = [
    # decimal separator, expression, code, text, value, boxes, fault
    (".", "1+2+3+4+(1*2*3^(3-1)/18-1/2)", 0, "10.5", 10.5, [], None),
    ('"', "1/2", 0, '0"5', 0.5, [], None),
    ("\\", "1/4", 0, "0\\25", 0.25, [], None),
    ("\u00b7", "3/4", 0, "0\u00b775", 0.75, [], None),
    ("\u066b", "-5/4", 0, "-1\u066b25", -1.25, [], None),
    ("\U0001F600", "1/8", 0, "0\U0001F600125", 0.125, [], None),
    (",", "2^0.5", 0, "1,4142135623731", 2 ** 0.5, [], None),
    (".", "10^400", 0, "INF", None, ["pow: OVERFLOW error"], None),
    (".", "SQR(0-1)", 0, "NAN", None, ["sqrt: DOMAIN error"], None),
    (".", "1/0", 16, "", None, [], None),
    # The engine's code for an escaped fault is 0: the fault member tells.
    (".", "10^308+10^308", 0, "", None, [], "Floating point overflow"),
    (".", "2)", 8, "Error: Wrong bracket placement!", None, [], None),
    (".", "\"\\\xe9", 2, "Error: Wrong syntax!", None, [], None),
    (".", "1E300*1E300", 4, "Error: Wrong sign or bracket placement!", None, [], None),
    (".", "10^200*10^200", 16, "", None, [], None),
    (".", "PI(0)", 0, "3.14159265358979", 3.14159265358979, [], None),
    # Blank and comment lines are text like any other.
    (".", "", 2, "Error: Wrong syntax!", None, [], None),
    (".", "   ", 2, "Error: Wrong syntax!", None, [], None),
    (".", "# 1+1", 4, "Error: Wrong sign or bracket placement!", None, [], None),
    (".", "#", 4, "Error: Wrong sign or bracket placement!", None, [], None),
]
for decimal, expression, code, text, value, boxes, fault in JSON_CASES:
    done = subprocess.run([CLI, "--json", "--decimal=" + decimal],
                          input=(expression + "\n").encode("latin-1"), capture_output=True)
    lines = done.stdout.split(b"\n")
    got = decode_answer(lines[0])
    if isinstance(got, dict):
        got = (got["line"], got["code"], got["text"], got["value"], got["boxes"], got["fault"], len(lines))
    check(f"--json {expression!r} with {decimal!r}", (1, code, text, value, boxes, fault, 2), got)

# A whole session: every input line answered, in order, each answer within
# the schema, numbered 1 to N; arguments and "-" count as lines of the run.
SESSION = ["1+1", "", "# note", "RND(0)", "10^400", "10^308+10^308", "2)", "   ", "1/0", "SQR(2)"]
done = subprocess.run([CLI, "--json", "--decimal=.", "3*3", "-", "4*4"],
                      input="\n".join(SESSION).encode() + b"\n", capture_output=True, timeout=60)
answers = [decode_answer(line) for line in done.stdout.split(b"\n")[:-1]]
broken = [answer for answer in answers if not isinstance(answer, dict)]
check("--json session: every answer within the schema", [], broken)
check("--json session: one answer a line, numbered in order", list(range(1, len(SESSION) + 3)),
      [answer["line"] for answer in answers if isinstance(answer, dict)])
check("--json session: exit status 1 for its errors", 1, done.returncode)
# Each answer is the engine's for that line's text, as the same texts given
# as arguments in the same order get it (random draws included).
expected = [json.loads(line) for line in subprocess.run(
    [CLI, "--json", "--decimal=.", "--", "3*3", *SESSION, "4*4"], capture_output=True).stdout.split(b"\n")[:-1]]
check("--json session: the answers of the same texts as arguments", expected,
      [answer for answer in answers if isinstance(answer, dict)])

# A co-process: one line written, its answer read, then the next; blank lines
# too. Each answer must come while eval-cli still waits for more input.
CO_LINES = ["2+2", "", "#", "5)", "  ", "SQR(16)", ""]
process = subprocess.Popen([CLI, "--json", "--line-buffered", "--decimal=."], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
co_answers = []
for number, text in enumerate(CO_LINES, 1):
    process.stdin.write(text.encode() + b"\n")
    process.stdin.flush()
    ready, _, _ = select.select([process.stdout], [], [], 10)
    if not ready:
        co_answers.append(f"no answer to line {number} {text!r} within 10 s")
        break
    co_answers.append(decode_answer(process.stdout.readline()))
process.stdin.close()
check("co-process: the rest of the output after the input's end", b"", process.stdout.read())
check("co-process: exit status 1 for its errors", 1, process.wait(timeout=10))
expected = [json.loads(line) for line in subprocess.run(
    [CLI, "--json", "--decimal=.", "--", *CO_LINES], capture_output=True).stdout.split(b"\n")[:-1]]
check("co-process: each line answered before the next is sent", expected, co_answers)

# The examples of --help work as written: each "$ command" against the lines
# that follow it, with eval-cli found on the search path.
help_text = subprocess.run([CLI, "--help"], capture_output=True, text=True).stdout
examples = re.findall(r"^  \$ (.*)\n((?:  (?!\$).*\n)+)", help_text, re.MULTILINE)
check("--help has three examples", 3, len(examples))
for command, output in examples:
    want = "".join(line[2:] + "\n" for line in output.splitlines())
    done = subprocess.run(["bash", "-c", command], capture_output=True, text=True,
                          env=dict(os.environ, PATH=os.path.dirname(CLI) + ":" + os.environ["PATH"]))
    check(f"--help example {command}", want, done.stdout)
for option in ["--second-build", "--decimal=SEP", "--clock=TIME", "--table", "--json", "-i, --interactive", "--quiet",
               "--line-buffered", "--list-names", "-h, --help", "-V, --version", "--", "-"]:
    check(f"--help lists {option}", True, re.search(r"^  " + re.escape(option) + " ", help_text, re.M) is not None)

# The bash completion: (line typed so far, the words bash would give) -> choices.
# The names are eval-cli's own list, asked of the eval-cli on the search path.
NAMES = [line.split("\t")[0] for line in
         subprocess.run([CLI, "--list-names", "--table"], capture_output=True, text=True).stdout.splitlines()]
check("eval-cli lists 43 names", 43, len(NAMES))
OPTIONS = ["--second-build", "--decimal=", "--clock=", "--table", "--json", "--interactive", "-i", "--quiet",
           "--line-buffered", "--list-names", "--help", "-h", "--version", "-V", "--", "-"]
COMPLETIONS = [
    ("eval-cli --t", ["eval-cli", "--t"], ["--table"]),
    ("eval-cli --", ["eval-cli", "--"], [o for o in OPTIONS if o.startswith("--")]),
    ("eval-cli -", ["eval-cli", "-"], OPTIONS),
    ("eval-cli --li", ["eval-cli", "--li"], ["--line-buffered", "--list-names"]),
    ("eval-cli --decimal=", ["eval-cli", "--decimal", "="], [".", ","]),
    ("eval-cli --decimal=,", ["eval-cli", "--decimal", "=", ","], [","]),
    ("eval-cli --decimal ", ["eval-cli", "--decimal", ""], [".", ","]),
    ("eval-cli --decimal ,", ["eval-cli", "--decimal", ","], [","]),
    ("eval-cli --cl", ["eval-cli", "--cl"], ["--clock="]),
    ("eval-cli --clock=19", ["eval-cli", "--clock", "=", "19"], []),
    # Expressions: the letters before the cursor begin a name, which opens a
    # quote outside one (bash would take its bracket for syntax).
    ("eval-cli 1+", ["eval-cli", "1+"], []),
    ("eval-cli ", ["eval-cli", ""], ["'" + name + "(" for name in NAMES]),
    ("eval-cli sq", ["eval-cli", "sq"], ["'SQR("]),
    ("eval-cli 1+harcc", ["eval-cli", "1+harcc"], ["'1+HARCCOS(", "'1+HARCCOSEC(", "'1+HARCCOTAN("]),
    ("eval-cli SIN(co", ["eval-cli", "SIN", "(", "co"], ["'COS(", "'COSEC(", "'COTAN("]),
    ("eval-cli 2*SQR(", ["eval-cli", "2*SQR", "("], ["'" + name + "(" for name in NAMES]),
    ("eval-cli xyz", ["eval-cli", "xyz"], []),
    ("eval-cli --decimal=, Pi", ["eval-cli", "--decimal", "=", ",", "Pi"], ["'PI("]),
    ("eval-cli -- --t", ["eval-cli", "--", "--t"], ["'--TAN(", "'--TIMER("]),
    ("eval-cli \"1+sq", ["eval-cli", "\"1+sq"], ["1+SQR("]),
    ("eval-cli -- -", ["eval-cli", "--", "-"], []),
]
search_path = os.path.dirname(CLI) + ":" + os.environ["PATH"]
for line, words, want in COMPLETIONS:
    script = (f"source '{COMPLETION}'; COMP_LINE='{line}'; COMP_POINT=${{#COMP_LINE}}; "
              f"COMP_WORDS=({' '.join(repr(w) for w in words)}); COMP_CWORD={len(words) - 1}; "
              "_eval_cli; printf '%s\\n' \"${COMPREPLY[@]}\"; complete -p eval-cli")
    done = subprocess.run(["bash", "-c", script], capture_output=True, text=True,
                          env=dict(os.environ, PATH=search_path))
    got = [w for w in done.stdout.splitlines() if w]
    check(f"completion of {line!r}", want + ["complete -F _eval_cli eval-cli"], got)

# The same in an interactive bash at a pseudo-terminal, where bash itself
# splits the words: Tab in the middle of an expression.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import Terminal  # noqa: E402

shell = Terminal("/bin/bash", "--norc", "--noprofile", "-i",
                 env={"PATH": search_path, "PS1": "$ ", "HISTFILE": "/dev/null", "INPUTRC": "/dev/null"})
shell.expect(b"$ ")
shell.send(f"source '{COMPLETION}'\r".encode())
shell.expect(b"$ ")
# Inside quotes, with spaces: three names begin HARCCO, Tab adds what they
# share; then the rest is typed and the line run.
shell.send(b"eval-cli --decimal=. '1 + sin(harcco", b"\t")
check("bash completes a name inside quotes", True, shell.expect(b"HARCCO", 5) or shell.seen[-200:])
shell.send(b"tan(2))'\r")
check("the completed line evaluates", True, shell.expect(b"\r1.522095574188\r\n", 10) or shell.seen[-300:])
shell.expect(b"$ ")
shell.send(b"eval-cli 2*sq", b"\t")
check("bash completes the only name that fits, quoted", True,
      shell.expect(b"'2*SQR(", 5) or shell.seen[-200:])
shell.send(b"2)'\r")
check("the quoted completion evaluates", True,
      shell.expect(b"\r2.82842712474619\r\n", 10) or shell.seen[-300:])
shell.expect(b"$ ")
# Ctrl+U drops the line (Ctrl+C would not where SIGINT is ignored, as
# under ctest).
shell.send(b"\x15", b"exit 0\r")
status = shell.finish()
check("bash ends", 0, status if status == 0 else (status, shell.seen[-300:]))

for failure in failures:
    print("FAIL", failure)
print(f"{passes} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
