"""The Python package's speed against the C interface and Python peers.

    /usr/bin/python3 bench/python_batch.py [BUILD_DIR]

BUILD_DIR (default build/) holds a CMake build with the library and the
Python package (targets evalcalc and evalcalc_python). The script compiles
its two helpers there (bench/make_expressions.cpp, bench/c_loop.c), makes
10^5 short (about 93 characters) and 10^4 long (about 680) expressions, and
prints the time per expression of: a loop of Evaluator.evaluate;
evaluate_many on 1 and 2 threads, and on 1 with codes and values alone; the C interface's loop; simpleeval, asteval
and Python's eval on the same expressions translated (SQR -> sqrt, ^ -> **;
one run on a part of them, they are slow); and Dask on a LocalCluster of 1
and 2 worker processes over 10^6 rows (five interleaved rounds). Then the ratios
against their goals. The engine's figures are medians of seven rounds, each
round timing the loop, the batches and the C loop once (the one-thread
figures and the C loop pinned to one processor); use an otherwise idle
machine.

A batch's columns are fresh memory (about 18 pages of 4 KB per 1,000 short
rows, most of them the texts' str objects), and a virtual machine can make
a page fault cost microseconds. So the script also counts the one-thread
batch's page faults, times the short batch once more in a child process
whose allocators keep freed memory mapped (GLIBC_TUNABLES,
PYTHONMALLOC=malloc), and times Python alone making a column like the
batch's texts, with and without that: the differences are the machine's
cost of fresh pages, not the package's.
"""

import io
import math
import os
import resource
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
sys.path.insert(0, os.path.join(build, "python"))
import evalcalc  # noqa: E402

PEER_ROWS = {"short": 10_000, "long": 1_000}
# The engine's figures are the medians of this many rounds (the machine is shared).
ROUNDS = 7
DASK_ROWS = 1_000_000
DASK_ROUNDS = 5


def helpers(work):
    tools = os.path.join(build, "bench-python")
    os.makedirs(tools, exist_ok=True)
    make = os.path.join(tools, "make_expressions")
    loop = os.path.join(tools, "c_loop")
    subprocess.run(["c++", "-std=c++20", "-O2", "-Wall", "-Wextra", "-Wpedantic", "-I", root, "-o", make,
                    os.path.join(root, "bench", "make_expressions.cpp")], check=True)
    subprocess.run(["cc", "-std=c11", "-O2", "-Wall", "-Wextra", "-Wpedantic", "-I", os.path.join(root, "include"), "-o", loop,
                    os.path.join(root, "bench", "c_loop.c"), "-L", os.path.join(build, "bin"),
                    "-levalcalc", "-Wl,-rpath," + os.path.join(build, "bin")], check=True)
    return make, loop


def expressions(make, count, length, seed):
    out = subprocess.run([make, str(count), str(length), "eval", str(seed)], check=True,
                         capture_output=True, text=True).stdout
    return out.splitlines()


def in_python(text):
    # The generator's names, lower case, each followed by "(", none inside another.
    for eval_name, python_name in (("sin(", "sin("), ("cos(", "cos("), ("atn(", "atan("),
                                   ("abs(", "abs("), ("sqr(", "sqrt("), ("exp(", "exp("),
                                   ("log(", "log(")):
        text = text.replace(eval_name, python_name)
    return text.replace("^", "**")


def per_row(seconds, rows):
    return seconds / rows * 1e6  # microseconds


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def bench_engine(texts, loop_binary, work, name):
    """The package's loop and batches against the C loop, interleaved: each
    round times all four once, so that a slower spell of a shared machine
    weighs on both sides of that round's ratios. Medians of the rounds'
    times and of their ratios."""
    path = os.path.join(work, name + ".txt")
    with open(path, "w", encoding="utf-8") as file:
        file.write("\n".join(texts) + "\n")
    evaluator = evalcalc.Evaluator()
    evaluate = evaluator.evaluate

    def loop():
        for text in texts:
            evaluate(text)

    def c_loop():
        out = subprocess.run([loop_binary, path], check=True, capture_output=True, text=True)
        return int(out.stdout.split()[0]) / 1e9

    evaluator.evaluate_many(texts[:10])  # NumPy imported before any timing
    # The one-thread figures and the C loop (a child, which inherits it) run
    # on one and the same processor: those of a virtual machine can differ
    # by a third in speed, which would otherwise land in the ratios.
    processors = os.sched_getaffinity(0)
    one_processor = {min(processors)}
    rounds = {"loop": [], "one": [], "codes": [], "free": [], "two": [], "c": []}
    faults = 0
    for _ in range(ROUNDS):
        os.sched_setaffinity(0, one_processor)
        rounds["loop"].append(timed(loop))
        before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
        rounds["one"].append(timed(lambda: evalcalc.Evaluator().evaluate_many(texts)))
        faults += resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before
        rounds["codes"].append(timed(lambda: evalcalc.Evaluator().evaluate_many(
            texts, columns=("code", "value"))))
        rounds["c"].append(c_loop())
        # The speed-up on two threads is held against one thread that is as
        # free to run on either processor.
        os.sched_setaffinity(0, processors)
        rounds["free"].append(timed(lambda: evalcalc.Evaluator().evaluate_many(texts)))
        rounds["two"].append(timed(lambda: evalcalc.Evaluator().evaluate_many(texts, threads=2)))
    times = {key: per_row(median(values), len(texts)) for key, values in rounds.items()}
    ratios = {key: median([a / c for a, c in zip(rounds[key], rounds["c"])])
              for key in ("loop", "one", "codes")}
    ratios["speed-up"] = median([a / b for a, b in zip(rounds["free"], rounds["two"])])
    ratios["faults"] = faults / ROUNDS / len(texts) * 1000  # per 1,000 rows
    return times, ratios


# Allocators that keep what is freed: glibc neither trims its heap nor maps
# large blocks apart, and Python's objects come from glibc, not arenas.
KEPT_MEMORY = {"GLIBC_TUNABLES": "glibc.malloc.trim_threshold=4294967295:"
               "glibc.malloc.mmap_threshold=1073741824", "PYTHONMALLOC": "malloc"}


def texts_column_cost(texts):
    """Microseconds per row that Python alone takes to make a column like the
    batch's texts (a new str for each of the short batch's answers, in a new
    list), no engine involved: the part of a batch's time that no binding can
    avoid while its texts are a list of str. Median of ROUNDS runs."""
    answers = evalcalc.Evaluator().evaluate_many(texts).texts
    runs = []
    for _ in range(ROUNDS):
        runs.append(timed(lambda: list(map(str.upper, answers))))  # new objects every time
    return per_row(median(runs), len(texts))


def kept_memory_ratio():
    """In a child with KEPT_MEMORY: the short batch's ratio to the C loop,
    its faults per 1,000 rows and texts_column_cost."""
    out = subprocess.run([sys.executable, os.path.abspath(__file__), build, "--kept"],
                         env={**os.environ, **KEPT_MEMORY}, check=True, capture_output=True,
                         text=True).stdout.split()
    return float(out[0]), float(out[1]), float(out[2])


def kept_main():
    with tempfile.TemporaryDirectory() as work:
        make, loop = helpers(work)
        texts = expressions(make, 100_000, 93, 1)
        _, ratios = bench_engine(texts, loop, work, "short")
    print(ratios["one"], ratios["faults"], texts_column_cost(texts))


def bench_peers(texts):
    import asteval
    import simpleeval
    translated = [in_python(t) for t in texts]
    names = {n: getattr(math, n) for n in ("sin", "cos", "atan", "sqrt", "exp", "log")}
    names["abs"] = abs
    simple = simpleeval.SimpleEval(functions=names)
    interpreter = asteval.Interpreter(minimal=True, use_numpy=False, err_writer=io.StringIO())
    interpreter.symtable.update(names)
    scope = {"__builtins__": {}, **names}
    figures = {}

    # A peer's error (a domain error, a power it refuses) is an answer too.
    def each(function):
        for text in translated:
            try:
                function(text)
            except Exception:  # noqa: BLE001
                pass

    figures["simpleeval"] = per_row(timed(lambda: each(simple.eval)), len(texts))
    figures["asteval"] = per_row(timed(lambda: each(interpreter.eval)), len(texts))
    figures["eval"] = per_row(timed(lambda: each(lambda t: eval(t, scope))), len(texts))
    return figures


def evaluate_partition(frame):
    batch = evalcalc.Evaluator().evaluate_many(frame["expression"])
    return frame.assign(code=batch.codes, value=batch.values)


def bench_dask(texts, work):
    """Dask on 1 and 2 workers, in interleaved rounds (a new cluster each
    time): a round's two figures share the machine's state of the moment,
    which on a virtual machine moves a single run's ratio by a fifth either
    way. Medians of the rounds' times and of their ratios, and the ratios'
    range."""
    import pandas as pd
    import dask.dataframe as dd
    from distributed import Client, LocalCluster
    path = os.path.join(work, "dask.csv")
    rows = (texts * (DASK_ROWS // len(texts) + 1))[:DASK_ROWS]
    pd.DataFrame({"expression": rows}).to_csv(path, index=False)
    os.environ["PYTHONPATH"] = os.path.join(build, "python")
    seconds = {1: [], 2: []}
    for _ in range(DASK_ROUNDS):
        for workers in (1, 2):
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              dashboard_address=None) as cluster, Client(cluster):
                frame = dd.read_csv(path, dtype=str, keep_default_na=False, blocksize="4MB")
                meta = frame._meta.assign(code=pd.Series(dtype="int64"),
                                          value=pd.Series(dtype="float64"))
                result = frame.map_partitions(evaluate_partition, meta=meta)
                # Only a sum comes back: the rows stay on the workers.
                total = result["code"].sum()
                frame.head(1)  # the workers are up and have read a block
                seconds[workers].append(timed(total.compute))
    ratios = [one / two for one, two in zip(seconds[1], seconds[2])]
    figures = {workers: per_row(median(values), DASK_ROWS) for workers, values in seconds.items()}
    figures["speed-up"] = median(ratios)
    figures["range"] = (min(ratios), max(ratios))
    return figures


def main():
    with tempfile.TemporaryDirectory() as work:
        make, loop = helpers(work)
        workloads = {"short": expressions(make, 100_000, 93, 1),
                     "long": expressions(make, 10_000, 680, 2)}
        rows = []
        goals = []
        faults = {}
        c_loop = {}
        for name, texts in workloads.items():
            mean = sum(map(len, texts)) / len(texts)
            times, ratios = bench_engine(texts, loop, work, name)
            faults[name] = ratios["faults"]
            c_loop[name] = times["c"]
            one = times["one"]
            peers = bench_peers(texts[:PEER_ROWS[name]])
            rows.append((f"{name}: {len(texts)} rows, {mean:.0f} chars", times["loop"], one,
                         times["two"], times["c"], peers))
            goals += [
                (f"{name}: evaluate loop / C loop", ratios["loop"], "<= 1.10",
                 ratios["loop"] <= 1.10),
                (f"{name}: evaluate_many(1 thread) / C loop", ratios["one"], "<= 1.05",
                 ratios["one"] <= 1.05),
                (f"{name}: evaluate_many(columns=('code', 'value')) / C loop", ratios["codes"],
                 "<= 1.00", ratios["codes"] <= 1.0),
                (f"{name}: evaluate_many speed-up, 2 threads over 1", ratios["speed-up"],
                 ">= 1.50", ratios["speed-up"] >= 1.5),
                (f"{name}: simpleeval / evaluate_many(1 thread)", peers["simpleeval"] / one,
                 ">= 20", peers["simpleeval"] / one >= 20),
            ]
        dask = bench_dask(workloads["short"], work)
    column = texts_column_cost(workloads["short"])
    kept, kept_faults, kept_column = kept_memory_ratio()
    print(f"microseconds per expression (medians of {ROUNDS} interleaved rounds, ratios the "
          f"medians of the rounds' ratios; peers one run on the first "
          f"{PEER_ROWS['short']} short / {PEER_ROWS['long']} long rows)")
    header = ("workload", "evaluate loop", "many 1 thr", "many 2 thr", "C loop", "simpleeval",
              "asteval", "Python eval")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for label, loop_py, one, two, c, peers in rows:
        cells = [label] + [f"{x:.3f}" for x in (loop_py, one, two, c, peers["simpleeval"],
                                                peers["asteval"], peers["eval"])]
        print("| " + " | ".join(cells) + " |")
    print(f"\nDask LocalCluster, {DASK_ROWS} short rows from CSV, map_partitions + "
          f"evaluate_many, medians of {DASK_ROUNDS} interleaved rounds: 1 worker "
          f"{dask[1]:.3f} us/row, 2 workers {dask[2]:.3f} us/row; the rounds' speed-ups "
          f"{dask['range'][0]:.2f} to {dask['range'][1]:.2f}")
    goals.append(("Dask speed-up, 2 workers over 1", dask["speed-up"], ">= 1.40",
                  dask["speed-up"] >= 1.4))
    print(f"\npage faults of evaluate_many(1 thread) per 1,000 rows: short {faults['short']:.1f}, "
          f"long {faults['long']:.1f}; with freed memory kept mapped: short {kept_faults:.1f}, "
          f"and evaluate_many(1 thread) / C loop {kept:.2f}")
    print(f"Python alone making a texts column of the short batch's answers (a new str per "
          f"row, a new list): {column:.3f} us/row; with freed memory kept mapped "
          f"{kept_column:.3f} us/row; the 1.05 goal leaves "
          f"{0.05 * c_loop['short']:.3f} us/row over the C loop")
    print("\n| ratio | measured | goal | met |\n|---|---|---|---|")
    for label, value, goal, met in goals:
        print(f"| {label} | {value:.2f} | {goal} | {'yes' if met else 'NO'} |")


if __name__ == "__main__":
    if "--kept" in sys.argv:
        kept_main()
    else:
        main()
