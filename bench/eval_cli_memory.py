#!/usr/bin/env python3
"""Memory of eval-cli per input byte on long lines: the peak resident size
of a whole process given one line of N bytes, less that of a process given
a short line, divided by N. Prints one row per shape and length and the
largest figure. The peak is taken by GNU time, whose own small process is
the one that forks: a child forked from this script would count the
script's memory as its own.

usage: bench/eval_cli_memory.py [EVAL_CLI] [MEGABYTES ...]   (default 1 4 16 64)
"""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
cli = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "bin", "eval-cli")
sizes = [int(s) for s in sys.argv[2:]] or [1, 4, 16, 64]

# Each shape is a unit repeated to the length, ending in "1"; "((...))" is
# as many "(" as ")" around one "1", nested as deep as the line is long.
# "()" has the most brackets that close close by, one in two characters.
SHAPES = {
    "flat sum": "1+",
    "flat product": "2*",
    "mix": "1.5+SIN(2)*3^2-(4/7)*",
    "brackets": "(1+2)*",
    "spaced": "1 + 2 * ",
    "(": "(",
    "(1": "(1",
    "-(": "-(",
    "SIN(": "SIN(",
    "()": "()",
    "((...))": None,
}


def peak_kilobytes(path):
    with open(path, "rb") as line:
        done = subprocess.run(["/usr/bin/time", "-f", "%M", cli, "--decimal=."], stdin=line,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(done.stderr.split()[-1])


def write_run(f, unit, length):
    """Writes length bytes of unit repeated (the last copy cut short)."""
    block = unit * (65536 // len(unit))
    written = 0
    while written + len(block) <= length:
        f.write(block)
        written += len(block)
    f.write(block[:length - written])


with tempfile.TemporaryDirectory() as folder:
    short = os.path.join(folder, "short")
    with open(short, "w") as f:
        f.write("1+1\n")
    baseline = peak_kilobytes(short)
    print(f"baseline (a short line): {baseline} KB")
    print(f"{'shape':<14}{'MB':>5}{'peak KB':>10}{'bytes per input byte':>22}")
    worst = 0.0
    for name, unit in SHAPES.items():
        for megabytes in sizes:
            size = megabytes * 1024 * 1024
            path = os.path.join(folder, "line")
            # Written in blocks, so that this script stays small.
            with open(path, "w") as f:
                if unit is None:
                    depth = (size - 2) // 2
                    write_run(f, "(", depth)
                    f.write("1")
                    write_run(f, ")", size - 2 - depth)
                    f.write("\n")
                else:
                    write_run(f, unit, size - 2)
                    f.write("1\n")
            peak = peak_kilobytes(path)
            per_byte = (peak - baseline) * 1024 / size
            worst = max(worst, per_byte)
            print(f"{name:<14}{megabytes:>5}{peak:>10}{per_byte:>22.2f}")
            os.unlink(path)
    print(f"largest: {worst:.2f} bytes of memory per input byte (goal: at most 3)")
