#!/usr/bin/env python3
"""Runs what the README shows, as a reader would, against a build.

- Each "$ command" of a console block prints exactly the lines that follow it.
- A C++ block that starts with "// NAME", or a CMake block that starts with
  "# NAME", is written to NAME; the commands of the indented block after
  them then run in order, in a scratch folder where "build" is the build and
  "~" a scratch home, and the prose after them says what the last one prints
  ("prints `TEXT`"); the uninstall line then removes every installed file.
- "bash scripts/run-eval.sh" opens the evaluator window (on a private X
  server, then closed); "bash scripts/test.sh" is what runs this test and is
  not run again.
- The folders of the layout table are exactly the project's top-level
  folders, and every local link and picture exists.

  readme_test.py SOURCE_DIR BUILD_DIR CLOSE_WINDOW
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

source_dir, build_dir, close_window = sys.argv[1:4]
sanitized = os.environ.get("EVALCALC_SANITIZED", "OFF") == "ON"
readme_path = os.path.join(source_dir, "README.md")
readme = open(readme_path, encoding="utf-8").read()
failures = []
checked = []


def fail(message):
    failures.append(message)
    print("FAIL " + message)


def ok(message):
    checked.append(message)
    print("ok   " + message)


def run(command, cwd, env=None, timeout=600):
    return subprocess.run(["bash", "-c", command], cwd=cwd, env=env, timeout=timeout,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def scratch_env(home):
    env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8")
    env.pop("PKG_CONFIG_PATH", None)
    return env


def with_build(command):
    """The README's commands use the default build folder, build/."""
    return re.sub(r"(?<![\w/.~-])build/", build_dir.rstrip("/") + "/", command)


# Fenced blocks with their language, and indented blocks, in order.
blocks = []
lines = readme.split("\n")
i = 0
while i < len(lines):
    fence = re.match(r"^```(\w*)$", lines[i])
    if fence:
        end = lines.index("```", i + 1)
        blocks.append((fence.group(1), lines[i + 1:end], end))
        i = end + 1
        continue
    if lines[i].startswith("    ") and (i == 0 or lines[i - 1].strip() == ""):
        start = i
        while i < len(lines) and (lines[i].startswith("    ") or lines[i].strip() == ""):
            i += 1
        body = [line[4:] for line in lines[start:i] if line.strip()]
        # An indented block after a list item continues its text.
        if not re.match(r"^\s*([-*]|\d+\.)\s", lines[start - 2] if start >= 2 else ""):
            blocks.append(("indented", body, i))
        continue
    i += 1


def check_console(body):
    command, wanted = None, []
    transcripts = []
    for line in body:
        if line.startswith("$ "):
            if command is not None:
                transcripts.append((command, wanted))
            command, wanted = line[2:], []
        else:
            wanted.append(line)
    if command is not None:
        transcripts.append((command, wanted))
    for command, wanted in transcripts:
        result = run(with_build(command), source_dir, scratch_env(tempfile.mkdtemp()))
        shown = result.stdout.rstrip("\n").split("\n") if result.stdout else []
        if shown == wanted:
            ok("$ " + command)
        else:
            fail("$ %s\n  printed: %r\n  README says: %r" % (command, shown, wanted))


def check_run_eval(build_env):
    """The first set-up command builds (nothing to do here) and opens the window."""
    script = r"""
source "$1/tests/support/x11_session.sh"
export PULSE_SERVER=unix:/nonexistent
start_program bash "$1/scripts/run-eval.sh"
# The script may have some building to do before the window opens.
wid=
for _ in $(seq 1200); do
    wid=$(xdotool search --onlyvisible --name '^Expression evaluator$' 2>/dev/null | head -1) || true
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "run-eval.sh ended without a window"
    sleep 0.5
done
[ -n "$wid" ] || fail "run-eval.sh opened no evaluator window"
close_and_expect_success "$2" "$wid"
echo opened and closed
"""
    result = subprocess.run(
        ["bash", os.path.join(source_dir, "tests/support/xvfb.sh"), "bash", "-c", script, "run",
         source_dir, close_window], env=build_env, stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT, text=True, timeout=900)
    if result.returncode == 0 and "opened and closed" in result.stdout:
        ok("bash scripts/run-eval.sh opens the evaluator")
    else:
        fail("bash scripts/run-eval.sh:\n" + result.stdout[-2000:])


files = {}
build_env = dict(os.environ, BUILD_DIR=build_dir)
for language, body, end in blocks:
    if language == "console":
        check_console(body)
    elif language in ("cpp", "c") and body and body[0].startswith("// "):
        files[body[0][3:].strip()] = "\n".join(body) + "\n"
    elif language in ("cmake", "python") and body and body[0].startswith("# "):
        files[body[0][2:].strip()] = "\n".join(body) + "\n"
    elif language == "indented":
        commands = [line.split("  #")[0].strip() for line in body]
        if commands == ["bash scripts/run-eval.sh"]:
            check_run_eval(build_env)
            continue
        if commands == ["bash scripts/test.sh"]:
            ok("bash scripts/test.sh: the command that runs this test")
            continue
        if commands[0].startswith("front ends"):
            continue  # the flow of data, no commands
        # A sequence of commands, in a scratch folder with the examples' files.
        work = tempfile.mkdtemp()
        home = os.path.join(work, "home")
        os.mkdir(home)
        os.symlink(build_dir, os.path.join(work, "build"))
        for name, text in files.items():
            with open(os.path.join(work, name), "w", encoding="utf-8") as out:
                out.write(text)
        env = scratch_env(home)
        result = None
        for command in commands:
            if sanitized and "cmake --install" not in command:
                # A program built without the sanitizers cannot link the
                # sanitizer build's library; the normal build runs these.
                print("skip $ %s (sanitizer build)" % command)
                result = None
                continue
            result = run(command.replace("~", home), work, env)
            if result.returncode != 0:
                fail("$ %s\n  exit status %d: %s" % (command, result.returncode, result.stdout))
                break
            ok("$ " + command)
        prose = "\n".join(lines[end:end + 3])
        printed = re.match(r"\s*prints `([^`]*)`", prose)
        if result is not None and result.returncode == 0 and printed:
            if result.stdout.strip() == printed.group(1):
                ok("it prints `%s`" % printed.group(1))
            else:
                fail("$ %s printed %r, the README says %r" % (commands[-1], result.stdout,
                                                              printed.group(1)))
        # The uninstall line named in the prose removes what was installed.
        uninstall = re.search(r"`(xargs rm < build/install_manifest.txt)`", readme)
        manifest = os.path.join(build_dir, "install_manifest.txt")
        if uninstall and any(c.startswith("cmake --install") for c in commands):
            installed = open(manifest, encoding="utf-8").read().split()
            # The manifest is the build's: only ever remove from the scratch home.
            if not installed or not all(path.startswith(home + "/") for path in installed):
                fail("the install manifest names files outside %s" % home)
                continue
            result = run(uninstall.group(1), work, env)
            left = [path for path in installed if os.path.lexists(path)]
            if result.returncode == 0 and installed and not left:
                ok("%s removes all %d installed files" % (uninstall.group(1), len(installed)))
            else:
                fail("%s left %d of %d files: %s" % (uninstall.group(1), len(left),
                                                     len(installed), result.stdout))
        shutil.rmtree(work, ignore_errors=True)

# The layout table names every top-level folder of the project, and only those.
tracked = subprocess.run(["git", "-C", source_dir, "ls-files"], stdout=subprocess.PIPE,
                         text=True, check=True).stdout.split("\n")
folders = {path.split("/")[0] + "/" for path in tracked if "/" in path}
folders = {f for f in folders if not f.startswith(".")}
layout = readme.split("## Layout", 1)[1].split("\n## ", 1)[0]
named = set()
for row in re.findall(r"^\| (.*?) \|", layout, re.M):
    for folder in re.findall(r"`([^`]+/)`", row):
        named.add(folder.split("/")[0] + "/")
if folders == named:
    ok("the layout table names the %d top-level folders" % len(folders))
else:
    fail("layout table: missing %s, not folders %s" % (sorted(folders - named),
                                                       sorted(named - folders)))

# Local links and pictures.
for target in re.findall(r"\]\(([^)#:]+)\)", readme):
    if os.path.exists(os.path.join(source_dir, target)):
        ok("link " + target)
    else:
        fail("the README links %s, which does not exist" % target)

print("%d checks, %d failures" % (len(checked), len(failures)))
sys.exit(1 if failures or not checked else 0)
