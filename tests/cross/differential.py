#!/usr/bin/env python3
"""Holds eval-cli of other platforms against the native one, byte for byte.

Writes a reproducible set of expressions (numbers of every size and form,
brackets, signs, powers, every built-in name, deliberate mistakes), has the
native eval-cli and each other platform's answer all of them with
--table, the same --clock, for both builds and both decimal separators, and
compares standard output, standard error and the exit status. For each
combination it prints the number of lines, the number of differing lines and
the first few differences (input, native answer, other answer).

usage: differential.py --native EVAL_CLI --platform NAME=BUILD_DIR [--platform ...]
                       [--count N] [--seed S] [--show K] [--keep DIR]
                       [--allow PLATFORM=FRACTION ...]

Each platform's eval-cli is BUILD_DIR/bin/eval-cli (eval-cli.js, eval-cli.exe),
run through the emulator that BUILD_DIR/CMakeCache.txt names
(CMAKE_CROSSCOMPILING_EMULATOR: qemu-user, node, ...), as scripts/build-cross.sh
leaves it. Exits 1 when a platform differs on a
larger fraction of lines than --allow grants it (none by default), or when
its exit status or standard error differs; 2 on a usage error.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILTINS = os.path.join(HERE, "..", "..", "engine", "Builtins.cpp")
CLOCK = "2024-02-29T13:45:30.250"
COMBINATIONS = [("first", "."), ("first", ","), ("second", "."), ("second", ",")]


def builtin_names():
    """The engine's own table of names, so that a new name is tried at once."""
    with open(BUILTINS, encoding="utf-8") as source:
        names = re.findall(r'^\s*\{"([A-Z]+)",', source.read(), re.MULTILINE)
    if len(names) < 40:
        sys.exit(f"differential.py: only {len(names)} built-in names found in {BUILTINS}")
    return names


class Expressions:
    """Expressions of one seed. Mostly well formed; about one in eight is
    spoiled on purpose (a character dropped, doubled or put in, a bracket
    too many, an unknown name)."""

    def __init__(self, seed, names):
        self.random = random.Random(seed)
        self.names = names

    def pick(self, *choices):
        return choices[int(self.random.random() * len(choices))]

    def digits(self, count):
        return f"{self.random.randrange(10 ** count):0{count}d}"

    def number(self):
        r = self.random.random()
        point = "." if self.random.random() < 0.8 else ","
        if r < 0.30:
            return str(self.random.randint(0, 99))
        if r < 0.55:
            return self.digits(self.random.randint(1, 4)) + point + self.digits(self.random.randint(1, 8))
        if r < 0.60:
            # More digits than a double holds, on either side of the point.
            return self.digits(self.random.randint(10, 30)) + self.pick("", point + self.digits(
                self.random.randint(1, 20)))
        if r < 0.65:
            return self.pick("0", "") + point + self.digits(self.random.randint(1, 12))
        if r < 0.68:
            return self.digits(self.random.randint(1, 3)) + point
        # Exponent forms from the smallest subnormals to beyond the largest double.
        exponent = self.pick(self.random.randint(-20, 20), self.random.randint(-20, 20),
                             self.random.randint(-330, 330), self.random.randint(-4960, 4940))
        mantissa = self.digits(1) + self.pick("", "", point + self.digits(self.random.randint(1, 17)))
        sign = self.pick("", "", "+", "-") if exponent >= 0 else "-"
        return mantissa + self.pick("E", "e") + sign + str(abs(exponent))

    def name(self, name):
        return self.pick(name, name, name.lower(), name.capitalize())

    def atom(self, depth):
        r = self.random.random()
        if depth >= 2 or r < 0.60:
            return self.number()
        if r < 0.72:
            return "(" + self.sum(depth + 1) + ")"
        name = self.random.choice(self.names)
        # Constants and the clock's names take a dummy argument; the others
        # get small, large and awkward ones alike.
        argument = self.pick(self.sum(depth + 1), self.number(), self.number(), "0", "-" + self.number())
        return self.name(name) + "(" + argument + ")"

    def factor(self, depth):
        text = self.pick("", "", "", "-", "+", "--", "-+") + self.atom(depth)
        if self.random.random() < 0.15:
            exponent = self.pick(str(self.random.randint(0, 12)), str(self.random.randint(0, 12)), self.number(),
                                 "-" + str(self.random.randint(1, 400)), str(self.random.randint(300, 5000)),
                                 "(" + self.sum(depth + 1) + ")", "0.5", "(1/3)")
            text += "^" + exponent
            if self.random.random() < 0.1:
                text += "^" + str(self.random.randint(0, 4))
        return text

    def term(self, depth):
        text = self.factor(depth)
        for _ in range(self.pick(0, 0, 0, 1, 2) if depth else self.pick(0, 0, 1, 1, 2)):
            text += self.pick("*", "*", "/") + self.factor(depth)
        return text

    def sum(self, depth=0):
        text = self.term(depth)
        for _ in range(self.pick(0, 0, 0, 1, 2) if depth else self.pick(0, 0, 1, 1, 2)):
            text += self.pick("+", "-") + self.term(depth)
        return text

    def spoiled(self, text):
        kind = self.random.randrange(9)
        at = self.random.randrange(len(text) + 1)
        if kind == 0 and text:
            return text[:at] + text[at + 1:]
        if kind == 1:
            return text[:at] + self.random.choice("()+-*/^.,E ") + text[at:]
        if kind == 2:
            return text + ")"
        if kind == 3:
            return "(" + text
        if kind == 4:
            return text + self.pick("+", "*", "^", "/", "E", "()", "(")
        if kind == 5:
            return self.pick("FOO(1)", "PI", "SIN", "SIN()", "RND()", "E", "1E", "..5", "1..2",
                             "2**3", "()", "x", "\u00e9", "1;2", "$") + self.pick("", "+" + text)
        if kind == 6:
            return text[:at] + self.pick("#", "\t", "\"", "\\", "%", "\u00b7") + text[at:]
        if kind == 7:
            return text.replace("(", "", 1)
        return text[:at] + text[at:].replace(")", "", 1)

    def line(self):
        text = self.sum()
        if self.random.random() < 0.08:
            text = " ".join(text) if len(text) < 40 else " " + text + " "
        if self.random.random() < 0.12:
            text = self.spoiled(text)
        # Every line must get an answer: no blank or comment lines.
        if text.strip(" ") == "" or text.lstrip(" ").startswith("#"):
            text = "1" + text
        return text


def write_expressions(path, count, seed):
    generator = Expressions(seed, builtin_names())
    names_used = set()
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        for _ in range(count):
            line = generator.line()
            out.write(line + "\n")
            names_used.update(re.findall(r"[A-Za-z]+(?=\()", line.upper()))
    missing = set(generator.names) - names_used
    if missing:
        sys.exit(f"differential.py: names never generated: {sorted(missing)}")


def platform_command(name, build_dir):
    """The command that runs the platform's eval-cli: its emulator, if the
    build names one, and the program."""
    programs = [os.path.join(build_dir, "bin", "eval-cli" + suffix) for suffix in (".js", ".exe", "")]
    program = next((p for p in programs if os.path.isfile(p)), None)
    if program is None:
        sys.exit(f"differential.py: {name}: no eval-cli in {os.path.join(build_dir, 'bin')}")
    emulator = []
    cache = os.path.join(build_dir, "CMakeCache.txt")
    if os.path.isfile(cache):
        with open(cache, encoding="utf-8") as text:
            found = re.search(r"^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]+=(.*)$", text.read(), re.MULTILINE)
        if found and found.group(1):
            emulator = found.group(1).split(";")
    return emulator + [program]


def run(command, input_path, options):
    started = time.monotonic()
    with open(input_path, "rb") as stdin:
        done = subprocess.run(command + options, stdin=stdin, capture_output=True)
    return done.stdout, done.stderr, done.returncode, time.monotonic() - started


# Without --decimal eval-cli takes the user's separator: Linux from the
# environment, Windows from the user's regional settings, which wine sets
# from the same variables. Each locale's answers must be the native ones.
USER_LOCALES = ["de_DE.UTF-8", "C"]
USER_SEPARATOR_TEXTS = ["1/3", "2,5*2", "2.5*2"]


def user_separator_differs(native, platform, command):
    """Prints and tells whether the platform answers differ from the native
    ones under each locale of USER_LOCALES."""
    differs = False
    for locale in USER_LOCALES:
        # As a user sets it: LANG alone, no LC_ variable above it.
        environment = {name: value for name, value in os.environ.items() if not name.startswith("LC_")}
        environment["LANG"] = locale
        answers = [subprocess.run(program + USER_SEPARATOR_TEXTS, capture_output=True, env=environment).stdout
                   for program in ([native], command)]
        alike = answers[0] == answers[1]
        print(f"{platform:7} user separator, LANG={locale}: "
              f"{answers[1].decode('utf-8', 'backslashreplace')!r}"
              + ("" if alike else f", native {answers[0].decode('utf-8', 'backslashreplace')!r}"))
        differs = differs or not alike
    return differs


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("usage: ")[1].split("\n\n")[0])
    parser.add_argument("--native", required=True)
    parser.add_argument("--platform", action="append", default=[], help="NAME=BUILD_DIR of a cross build")
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--seed", type=int, default=20240229)
    parser.add_argument("--show", type=int, default=5)
    parser.add_argument("--keep", help="keep the expressions and every output in this folder")
    parser.add_argument("--allow", action="append", default=[],
                        help="PLATFORM=FRACTION of lines that may differ")
    args = parser.parse_args()

    platforms = []
    for entry in args.platform:
        name, _, build_dir = entry.partition("=")
        if not name or not build_dir:
            parser.error(f"--platform {entry}: not NAME=BUILD_DIR")
        platforms.append((name, platform_command(name, build_dir)))
    if not platforms:
        parser.error("no other platform given (--platform NAME=BUILD_DIR)")
    allowed = {}
    for allowance in args.allow:
        platform, _, fraction = allowance.partition("=")
        allowed[platform] = float(fraction)

    folder = args.keep or tempfile.mkdtemp(prefix="evalcalc-differential-")
    os.makedirs(folder, exist_ok=True)
    expressions = os.path.join(folder, "expressions.txt")
    write_expressions(expressions, args.count, args.seed)
    with open(expressions, "rb") as source:
        inputs = source.read().split(b"\n")[:-1]

    print(f"{len(inputs)} expressions, seed {args.seed}, --clock={CLOCK}")
    failed = False
    for platform, command in platforms:
        if platform == "windows" and user_separator_differs(args.native, platform, command):
            failed = True
    for build, separator in COMBINATIONS:
        options = ["--table", f"--decimal={separator}", f"--clock={CLOCK}"]
        options += ["--second-build"] if build == "second" else []
        native = run([args.native], expressions, options)
        for platform, command in platforms:
            other = run(command, expressions, options)
            if args.keep:
                for who, result in (("native", native), (platform, other)):
                    with open(os.path.join(folder, f"{who}-{build}-{'point' if separator == '.' else 'comma'}.txt"),
                              "wb") as out:
                        out.write(result[0])
            native_lines = native[0].split(b"\n")
            other_lines = other[0].split(b"\n")
            count = max(len(native_lines), len(other_lines)) - 1
            differing = [i for i in range(count)
                         if i >= len(native_lines) or i >= len(other_lines) or native_lines[i] != other_lines[i]]
            fraction = len(differing) / max(count, 1)
            print(f"{platform:8} {build:6} build, decimal {separator}: {count} lines, {len(differing)} differ "
                  f"({100 * fraction:.3f}%); native {native[3]:.2f} s, {platform} {other[3]:.2f} s")
            for i in differing[:args.show]:
                def line(lines):
                    return lines[i].decode("utf-8", "backslashreplace") if i < len(lines) else "(no line)"
                source = inputs[i].decode("utf-8", "backslashreplace") if i < len(inputs) else "(no input)"
                print(f"    line {i + 1}: {source}\n      native:   {line(native_lines)}\n"
                      f"      {platform + ':':9} {line(other_lines)}")
            if len(native_lines) - 1 != len(inputs):
                print(f"    native answered {len(native_lines) - 1} of {len(inputs)} lines")
                failed = True
            if other[2] != native[2] or other[1] != native[1]:
                print(f"    exit status native {native[2]}, {platform} {other[2]}; standard error "
                      f"{'differs' if other[1] != native[1] else 'alike'}: "
                      f"{other[1][:300].decode('utf-8', 'backslashreplace')!r}")
                failed = True
            if fraction > allowed.get(platform, 0.0):
                failed = True
    if not args.keep:
        shutil.rmtree(folder)
    print("FAILED: the platforms disagree beyond what is allowed" if failed else "agreed within what is allowed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
