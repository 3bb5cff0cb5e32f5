"""Runs examples/dask_column.py --scheduler against a cluster of separate
processes, as a user starts one: a `dask scheduler` and two `dask worker`
processes (one worker process of one thread each) on 127.0.0.1, on ports
the system chooses.

    dask_cluster_test.py EXAMPLE works    the workers import evalcalc from
        PYTHONPATH; every row of the output is compared with evaluate
    dask_cluster_test.py EXAMPLE refused  a scheduler without workers, and
        one whose workers cannot import evalcalc: the example must stop
        with a non-zero status and a message that names the remedy

The processes are ended at the end whatever happens, each with its
children (a worker's nanny starts the worker process)."""

import contextlib
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import time
from typing import Dict, Iterator, List

from distributed import Client

from dask_column_test import differences, expression, write_rows

ROWS = 5_000
# Generous: the example bounds its own checks at 30 seconds; this only
# keeps a broken example from hanging the test.
EXAMPLE_SECONDS = 300

# A sitecustomize for workers that lack the package even where it is
# installed system-wide.
BLOCKER = '''import sys
class Blocker:
    def find_spec(self, name, path=None, target=None):
        if name == "evalcalc" or name.startswith("evalcalc."):
            raise ModuleNotFoundError(f"No module named {name!r}", name=name)
        return None
sys.meta_path.insert(0, Blocker())
'''


class Cluster:
    """The scheduler and worker processes, each in a process group of its
    own so that it is ended with its children."""

    def __init__(self, work: str) -> None:
        self.work = work
        self.processes: List[subprocess.Popen] = []
        self.address = ""

    def start(self, arguments: List[str], env: Dict[str, str], log: str) -> None:
        with open(os.path.join(self.work, log), "w", encoding="utf-8") as output:
            self.processes.append(subprocess.Popen(
                [sys.executable, "-m", "dask"] + arguments, env=env, stdout=output,
                stderr=subprocess.STDOUT, start_new_session=True))

    def start_scheduler(self) -> None:
        # Port 0: the system chooses a free port; the scheduler writes its
        # address into the file.
        address_file = os.path.join(self.work, "scheduler.json")
        self.start(["scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                    "--no-show", "--scheduler-file", address_file, "--idle-timeout", "600"],
                   dict(os.environ), "scheduler.log")
        deadline = time.monotonic() + 120
        while not os.path.exists(address_file):
            if time.monotonic() > deadline or self.processes[0].poll() is not None:
                raise RuntimeError("the scheduler did not start:\n" + self.log("scheduler.log"))
            time.sleep(0.2)
        time.sleep(0.2)  # the file may be half written
        with open(address_file, encoding="utf-8") as file:
            self.address = json.load(file)["address"]

    def start_workers(self, count: int, env: Dict[str, str]) -> None:
        for number in range(count):
            local = os.path.join(self.work, f"worker-{number}")
            os.mkdir(local)
            self.start(["worker", self.address, "--nworkers", "1", "--nthreads", "1",
                        "--host", "127.0.0.1", "--no-dashboard", "--local-directory", local,
                        "--death-timeout", "60", "--name", f"worker-{number}"],
                       env, f"worker-{number}.log")
        with Client(self.address, timeout=60) as client:
            client.wait_for_workers(count, timeout=120)

    def log(self, name: str) -> str:
        with open(os.path.join(self.work, name), encoding="utf-8", errors="replace") as file:
            return file.read()

    def stop(self) -> None:
        for process in reversed(self.processes):
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        # A nanny's worker process may outlive its nanny by a moment.
        for process in self.processes:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGKILL)


@contextlib.contextmanager
def cluster(work: str) -> Iterator[Cluster]:
    running = Cluster(work)
    try:
        running.start_scheduler()
        yield running
    finally:
        running.stop()


def run_example(example: str, arguments: List[str]) -> subprocess.CompletedProcess:
    run = subprocess.run([sys.executable, example] + arguments, capture_output=True, text=True,
                         timeout=EXAMPLE_SECONDS)
    print(f"$ dask_column.py {' '.join(arguments)}\n(status {run.returncode})")
    print(run.stdout, end="")
    print(run.stderr, end="")
    return run


def works(example: str, work: str) -> int:
    draw = random.Random(20240603)
    texts = [expression(draw) for _ in range(ROWS)]
    source = os.path.join(work, "expressions.csv")
    write_rows(source, texts)
    output = os.path.join(work, "result.csv")
    with cluster(work) as running:
        # The workers import evalcalc from where this process does (the
        # build tree's package on PYTHONPATH).
        running.start_workers(2, dict(os.environ))
        run = run_example(example, [source, "--scheduler", running.address, "--blocksize",
                                    "16KB", "--output", output])
    if run.returncode != 0:
        print("FAIL: the example exited with", run.returncode)
        return 1
    if "on 2 workers" not in run.stdout:
        print("FAIL: not on the cluster's two workers")
        return 1
    return differences(texts, output)


def refused(example: str, work: str) -> int:
    source = os.path.join(work, "expressions.csv")
    write_rows(source, ["1+2", "SQR(2)"])
    blocker = os.path.join(work, "blocker")
    os.mkdir(blocker)
    with open(os.path.join(blocker, "sitecustomize.py"), "w", encoding="utf-8") as file:
        file.write(BLOCKER)
    without_package = dict(os.environ, PYTHONPATH=blocker)
    # workers (None: no worker at all), words the message must hold
    cases = [
        (None, ["has no workers", "pip install", "dask worker"]),
        (without_package, ["2 of 2 workers", "cannot import evalcalc",
                           "No module named 'evalcalc'", "pip install", "dask worker",
                           "PYTHONPATH="]),
    ]
    failures = 0
    for number, (env, words) in enumerate(cases):
        case = os.path.join(work, f"case-{number}")
        os.mkdir(case)
        with cluster(case) as running:
            if env is not None:
                running.start_workers(2, env)
            run = run_example(example, [source, "--scheduler", running.address])
            missing = [w for w in words if w not in run.stderr]
            if run.returncode == 0 or missing:
                failures += 1
                print(f"FAIL: case {number}: status {run.returncode}, missing words {missing}")
            if run.stdout:
                failures += 1
                print(f"FAIL: case {number}: an answer printed on a cluster that cannot give one")
    return 1 if failures else 0


def main() -> int:
    example, mode = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        return {"works": works, "refused": refused}[mode](example, work)


if __name__ == "__main__":
    sys.exit(main())
