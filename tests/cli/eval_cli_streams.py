#!/usr/bin/env python3
"""eval-cli against hostile standard streams, two tables: memory running out
on one line (the others still answered, line N answering input line N), and
standard input or output inherited in non-blocking mode (every answer
still written).

usage: eval_cli_streams.py EVAL_CLI
"""
import fcntl
import os
import resource
import subprocess
import sys
import tempfile
import threading
import time

CLI = sys.argv[1]
failures = []
passes = 0


def check(name, want, got):
    global passes
    if want == got:
        passes += 1
    else:
        failures.append(f"{name}\n  want {want!r}\n  got  {got!r}")


def limited(limit):
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


MB = 1024 * 1024
OOM = "eval-cli: out of memory\n"
# The engine runs out on 40 million "(" in 72 MB, where the reader holds the
# line (such a line takes about 50 MB of address space to read, and twice
# that to evaluate); a line of 100 MB does not fit into 80 MB at all, so the
# reader drops it up to its end.
DEEP = "(" * 40_000_000
LONG = "1+" * 50_000_000 + "1"
EIGHT_MB = "1+" * 4_000_000 + "1"
# Memory running out answers with the library's status for it,
# EVALCALC_ERROR_OUT_OF_MEMORY.
TABLE_MEMORY = "-4\t\t\t\n"


def json_answer(line, code, text, value):
    ok = "true" if code == 0 else "false"
    return (f'{{"line":{line},"code":{code},"text":"{text}","value":{value},"ok":{ok},"boxes":[],'
            f'"fault":null,"hint":null}}\n')
# name, arguments, address space limit, lines, (stdout, stderr, status)
MEMORY_CASES = [
    ("engine out of memory, plain", ["--decimal=."], 72 * MB, ["1+1", DEEP, "2+2"],
     ("2\n\n4\n", OOM, 1)),
    ("engine out of memory, --table", ["--table"], 72 * MB, ["1+1", DEEP, "2+2"],
     ("0\t2\t\t\n" + TABLE_MEMORY + "0\t4\t\t\n", OOM, 1)),
    ("engine out of memory, --json", ["--json"], 72 * MB, ["1+1", DEEP, DEEP, "2+2"],
     (json_answer(1, 0, "2", 2) + json_answer(2, -4, "", "null") + json_answer(3, -4, "", "null") +
      json_answer(4, 0, "4", 4), OOM * 2, 1)),
    ("a line longer than memory, --table", ["--table"], 80 * MB, ["1+1", LONG, "2+2"],
     ("0\t2\t\t\n" + TABLE_MEMORY + "0\t4\t\t\n", OOM, 1)),
    ("a line longer than memory, --json", ["--json"], 80 * MB, ["1+1", LONG, "", "2+2"],
     (json_answer(1, 0, "2", 2) + json_answer(2, -4, "", "null") +
      json_answer(3, 2, "Error: Wrong syntax!", "null") + json_answer(4, 0, "4", 4), OOM, 1)),
    ("a last line longer than memory, no line end", ["--table"], 80 * MB, ["1+1", LONG],
     ("0\t2\t\t\n" + TABLE_MEMORY, OOM, 1)),
    # The prompt on a pipe or a file reads its lines as batch mode does, in
    # about as much memory: a line of 8 MB takes some 22 MB of address space
    # there (it took 160 MB when read a character at a time).
    ("-i: a line of 8 MB", ["-i", "--quiet", "--decimal=."], 40 * MB, [EIGHT_MB],
     ("eval> 4000001\neval> \n", "", 0)),
    ("-i: a line of 8 MB, on a pipe", ["-i", "--quiet", "--decimal=."], 40 * MB, [EIGHT_MB],
     ("eval> 4000001\neval> \n", "", 0)),
    ("-i: a line longer than memory", ["-i", "--quiet", "--table"], 80 * MB, ["1+1", LONG, "2+2"],
     ("eval> 0\t2\t\t\neval> " + TABLE_MEMORY + "eval> 0\t4\t\t\neval> \n", OOM, 0)),
    ("-i: a line longer than memory, on a pipe", ["-i", "--quiet", "--table"], 80 * MB, ["1+1", LONG, "2+2"],
     ("eval> 0\t2\t\t\neval> " + TABLE_MEMORY + "eval> 0\t4\t\t\neval> \n", OOM, 0)),
]

# AddressSanitizer reserves terabytes of address space at the start: under a
# limit on it such a build cannot run at all, and the table is left out.
probe = subprocess.run([CLI, "--version"], capture_output=True, preexec_fn=limited(80 * MB))
if probe.returncode != 0:
    print("SKIP the memory table: eval-cli does not start under an address space limit "
          "(a sanitizer build)")
else:
    for name, args, limit, lines, want in MEMORY_CASES:
        text = "\n".join(lines) + ("" if "no line end" in name else "\n")
        # The C locale maps no locale archive into the address space.
        environment = dict(os.environ, LC_ALL="C")
        with tempfile.TemporaryFile() as source:
            source.write(text.encode())
            source.seek(0)
            feed = {"input": text.encode()} if "on a pipe" in name else {"stdin": source}
            done = subprocess.run([CLI] + args, capture_output=True, preexec_fn=limited(limit),
                                  timeout=120, env=environment, **feed)
        check(name, want, (done.stdout.decode(), done.stderr.decode(), done.returncode))


def non_blocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


def run_non_blocking(args, data, input_non_blocking, output_non_blocking):
    """Runs eval-cli with data on standard input; the pipes that are to be
    non-blocking are set so before it starts, as a parent would leave them.
    The test feeds input in small pieces and starts reading output late, so
    that eval-cli finds the one empty and the other full."""
    threads = []
    if input_non_blocking:
        stdin, feed = os.pipe()
        non_blocking(stdin)

        def write_slowly():
            with os.fdopen(feed, "wb") as pipe:
                for start in range(0, len(data), 50_000):
                    pipe.write(data[start:start + 50_000])
                    pipe.flush()
                    time.sleep(0.005)
        threads.append(threading.Thread(target=write_slowly))
    else:
        stdin = tempfile.TemporaryFile()
        stdin.write(data)
        stdin.seek(0)
    collected = []
    if output_non_blocking:
        drain, stdout = os.pipe()
        non_blocking(stdout)

        def read_late():
            time.sleep(0.3)
            with os.fdopen(drain, "rb") as pipe:
                collected.append(pipe.read())
        threads.append(threading.Thread(target=read_late))
    else:
        stdout = tempfile.TemporaryFile()
    process = subprocess.Popen([CLI] + args, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)
    for descriptor in (stdin, stdout):
        if isinstance(descriptor, int):
            os.close(descriptor)
    for thread in threads:
        thread.start()
    error = process.stderr.read()
    process.wait(timeout=120)
    for thread in threads:
        thread.join()
    if not output_non_blocking:
        stdout.seek(0)
        collected.append(stdout.read())
    return collected[0].decode(), error.decode(), process.returncode


# name, arguments, lines, non-blocking input, non-blocking output, the
# answer to line N, what follows the last answer
STREAM_CASES = [
    ("non-blocking output", [], 200_000, False, True, lambda n: "2\n", ""),
    ("non-blocking output, --table", ["--table"], 200_000, False, True, lambda n: "0\t2\t\t\n", ""),
    ("non-blocking output, --line-buffered", ["--line-buffered"], 50_000, False, True, lambda n: "2\n", ""),
    ("non-blocking input", [], 200_000, True, False, lambda n: "2\n", ""),
    ("non-blocking input and output", ["--json"], 200_000, True, True, lambda n: json_answer(n, 0, "2", 2), ""),
    ("non-blocking input, -i", ["-i", "--quiet"], 20_000, True, True, lambda n: "eval> 2\n", "eval> \n"),
]
for name, args, count, input_nb, output_nb, answer, end in STREAM_CASES:
    got = run_non_blocking(args, b"1+1\n" * count, input_nb, output_nb)
    check(name, ("".join(answer(n) for n in range(1, count + 1)) + end, "", 0), got)

for failure in failures:
    print("FAIL", failure[:2000])
print(f"{passes} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
