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
import subprocess
import sys
import tempfile

CLI, COMPLETION = sys.argv[1], sys.argv[2]
WITH_TERMINAL = "--without-terminal" not in sys.argv[3:]
USAGE = subprocess.run([CLI, "--help"], capture_output=True, text=True).stdout.split("\n\n")[0] + "\n"
failures = []
passes = 0


def run(args, stdin="", stdout="pipe", env=None):
    """Runs eval-cli; stdout is "pipe", "full" (/dev/full) or "closed" (a pipe
    whose reading end is closed before the program starts)."""
    environment = dict(os.environ, LC_ALL="C", **(env or {}))
    read_end = write_end = None
    if stdout == "full":
        target = open("/dev/full", "wb")
    elif stdout == "closed":
        read_end, write_end = os.pipe()
        os.close(read_end)
        target = write_end
    else:
        target = subprocess.PIPE
    try:
        done = subprocess.run([CLI] + args, input=stdin.encode("latin-1") if isinstance(stdin, str) else stdin,
                              stdout=target, stderr=subprocess.PIPE, env=environment, timeout=60)
    finally:
        if stdout == "full":
            target.close()
        if write_end is not None:
            os.close(write_end)
    out = done.stdout.decode("utf-8", "replace") if done.stdout is not None else ""
    return out, done.stderr.decode("utf-8", "replace"), done.returncode


def check(name, want, got):
    global passes
    if want == got:
        passes += 1
    else:
        failures.append(f"{name}\n  want {want!r}\n  got  {got!r}")


FAULT16 = "eval-cli: floating-point fault (code 16)\n"
# name, arguments, standard input, standard output, (stdout, stderr, status)
CASES = [
    ("unknown option is named", ["--foo", "1"], "", "pipe",
     ("", "eval-cli: unknown option '--foo'\n" + USAGE, 2)),
    ("unknown option after expressions", ["1+1", "--Table"], "", "pipe",
     ("", "eval-cli: unknown option '--Table'\n" + USAGE, 2)),
    ("flag with a value", ["--table=yes", "1"], "", "pipe",
     ("", "eval-cli: option '--table' takes no value\n" + USAGE, 2)),
    ("--decimal without a value", ["--decimal", "1"], "", "pipe",
     ("", "eval-cli: option '--decimal' needs a value, as in --decimal=,\n" + USAGE, 2)),
    ("--decimal of two characters", ["--decimal=ab", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator 'ab': one character expected\n" + USAGE, 2)),
    ("--decimal empty", ["--decimal=", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '': one character expected\n" + USAGE, 2)),
    # A control character would split or hide a line of output.
    ("--decimal a tab", ["--decimal=\t", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '\t': one character expected\n" + USAGE, 2)),
    ("--decimal a line break", ["--decimal=\n", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '\n': one character expected\n" + USAGE, 2)),
    ("--decimal of two code points", ["--decimal=\u00e9\u00e9", "1/2"], "", "pipe",
     ("", "eval-cli: invalid decimal separator '\u00e9\u00e9': one character expected\n" + USAGE, 2)),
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
    ("only blank and comment lines", [], "\n   \n#x\n", "pipe", ("", "", 0)),
    ("a comment is no success either", [], "#1+1\n2)\n", "pipe", ("Error: Wrong bracket placement!\n", "", 1)),
    ("one trailing CR is dropped", ["--decimal=."], "1.5+1\r\n2\r\r\n", "pipe",
     ("2.5\nError: Wrong sign or bracket placement!\n", "", 1)),
    ("last line without a line end", [], "1+1\n2+2", "pipe", ("2\n4\n", "", 0)),
    ("1/0: empty answer, diagnostic", ["1/0"], "", "pipe", ("\n", FAULT16, 1)),
    ("1/0 from standard input", [], "1/0\n1+1\n", "pipe", ("\n2\n", FAULT16, 1)),
    ("1/0 in --table: unchanged", ["--table", "1/0"], "", "pipe", ("16\t\t\n", "", 1)),
    ("outermost overflow", ["10^308+10^308"], "", "pipe", ("\n", "Floating point overflow.\n", 1)),
    ("box before the answer", ["10^400"], "", "pipe", ("INF\n", "pow: OVERFLOW error\n", 0)),
    ("second build faults", ["--second-build", "10^400"], "", "pipe", ("\n", FAULT16, 1)),
    ("-i is an option, -2 an expression", ["-2^2"], "", "pipe", ("-4\n", "", 0)),
    ("--line-buffered answers as usual", ["--line-buffered", "--decimal=,"], "1/4\n2)\n", "pipe",
     ("0,25\nError: Wrong bracket placement!\n", "", 1)),
    ("interactive on a pipe, --quiet", ["-i", "--quiet"], "1+1\n2)\nquit\n3\n", "pipe",
     ("2\nError: Wrong bracket placement!\n", "", 0) if WITH_TERMINAL else
     ("", "eval-cli: interactive mode (-i) is not available in this build\n", 2)),
    ("a line of a megabyte", ["--decimal=."], "1+" * 500000 + "1\n", "pipe", ("500001\n", "", 0)),
    ("a megabyte of short lines", [], "1+1\n" * 250000, "pipe", ("2\n" * 250000, "", 0)),
    ("a stray ')' is found before any piece runs: no box", ["--table", "10^400+2)", "10^400*2)"], "", "pipe",
     ("8\tError: Wrong bracket placement!\t\n" * 2, "", 1)),
    ("decimal separator from the locale", [], "1/2\n", "pipe", ("0.5\n", "", 0)),
    # 2024-02-29 was a Thursday (5); TIMER counts the seconds since midnight.
    ("--clock fixes the date and time functions",
     ["--clock=2024-02-29T13:45:30.250", "--decimal=."],
     "YEAR(0)\nMONTH(0)\nDAY(0)\nWEEKDAY(0)\nHOUR(0)\nMINUTE(0)\nSECOND(0)\nTIMER(0)\n", "pipe",
     ("2024\n2\n29\n5\n13\n45\n30\n49530.25\n", "", 0)),
    ("--clock without milliseconds, before 1899-12-30",
     ["--clock=1899-12-29T23:59:59", "--table"], "DAY(0)*100+HOUR(0)\nWEEKDAY(0)+SECOND(0)\n", "pipe",
     ("0\t2923\t\n0\t65\t\n", "", 0)),
    ("--clock in the second build", ["--second-build", "--clock=0001-01-01T00:00:00.999", "--table"],
     "YEAR(0)\nTIMER(0)*1000\n", "pipe", ("0\t1\t\n0\t999.000012874603\t\n", "", 0)),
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

# Interleaved answers on one stream keep their order line by line when asked.
out = subprocess.run(f"'{CLI}' --line-buffered 1 10^400 2 2>&1", shell=True, capture_output=True,
                     text=True).stdout
check("--line-buffered keeps stderr and stdout in order", "1\npow: OVERFLOW error\nINF\n2\n", out)

# --json: every line parses, and carries what --table shows.
JSON_CASES = [
    # decimal separator, expression, code, text, value, boxes
    (".", "1+2+3+4+(1*2*3^(3-1)/18-1/2)", 0, "10.5", 10.5, []),
    ('"', "1/2", 0, '0"5', 0.5, []),
    ("\\", "1/4", 0, "0\\25", 0.25, []),
    ("\u00e9", "3/4", 0, "0\u00e975", 0.75, []),
    ("\u066b", "-5/4", 0, "-1\u066b25", -1.25, []),
    ("\U0001F600", "1/8", 0, "0\U0001F600125", 0.125, []),
    (",", "2^0.5", 0, "1,4142135623731", 2 ** 0.5, []),
    (".", "10^400", 0, "INF", None, ["pow: OVERFLOW error"]),
    (".", "SQR(0-1)", 0, "NAN", None, ["sqrt: DOMAIN error"]),
    (".", "1/0", 16, "", None, []),
    (".", "10^308+10^308", "fault", "Floating point overflow", None, []),
    (".", "2)", 8, "Error: Wrong bracket placement!", None, []),
    (".", "\"\\\xe9", 2, "Error: Wrong syntax!", None, []),
    (".", "1E300*1E300", 4, "Error: Wrong sign or bracket placement!", None, []),
    (".", "10^200*10^200", 16, "", None, []),
    (".", "PI(0)", 0, "3.14159265358979", 3.14159265358979, []),
]
for decimal, expression, code, text, value, boxes in JSON_CASES:
    done = subprocess.run([CLI, "--json", "--decimal=" + decimal],
                          input=(expression + "\n").encode("latin-1"), capture_output=True)
    lines = done.stdout.split(b"\n")
    try:
        got = json.loads(lines[0].decode("utf-8"))
        got = (got["code"], got["text"], got["value"], got["boxes"], sorted(got), len(lines))
    except (ValueError, KeyError, UnicodeDecodeError) as problem:
        got = f"not a JSON object: {problem}: {done.stdout!r}"
    check(f"--json {expression!r} with {decimal!r}", (code, text, value, boxes,
          ["boxes", "code", "text", "value"], 2), got)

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
               "--line-buffered", "--list-names", "--help", "--version", "--"]:
    check(f"--help lists {option}", True, re.search(r"^  " + re.escape(option) + " ", help_text, re.M) is not None)

# The bash completion: (line typed so far, the words bash would give) -> choices.
COMPLETIONS = [
    ("eval-cli --t", ["eval-cli", "--t"], ["--table"]),
    ("eval-cli --", ["eval-cli", "--"], ["--second-build", "--decimal=", "--clock=", "--table", "--json", "--interactive",
                                         "--quiet", "--line-buffered", "--list-names", "--help", "--version",
                                         "--"]),
    ("eval-cli --li", ["eval-cli", "--li"], ["--line-buffered", "--list-names"]),
    ("eval-cli --decimal=", ["eval-cli", "--decimal", "="], [".", ","]),
    ("eval-cli --decimal=,", ["eval-cli", "--decimal", "=", ","], [","]),
    ("eval-cli --cl", ["eval-cli", "--cl"], ["--clock="]),
    ("eval-cli --clock=19", ["eval-cli", "--clock", "=", "19"], []),
    ("eval-cli -- --t", ["eval-cli", "--", "--t"], []),
    ("eval-cli 1+", ["eval-cli", "1+"], []),
]
for line, words, want in COMPLETIONS:
    script = (f"source '{COMPLETION}'; COMP_LINE='{line}'; COMP_POINT=${{#COMP_LINE}}; "
              f"COMP_WORDS=({' '.join(repr(w) for w in words)}); COMP_CWORD={len(words) - 1}; "
              "_eval_cli; printf '%s\\n' \"${COMPREPLY[@]}\"; complete -p eval-cli")
    done = subprocess.run(["bash", "-c", script], capture_output=True, text=True)
    got = [w for w in done.stdout.splitlines() if w]
    check(f"completion of {line!r}", want + ["complete -F _eval_cli eval-cli"], got)

for failure in failures:
    print("FAIL", failure)
print(f"{passes} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
