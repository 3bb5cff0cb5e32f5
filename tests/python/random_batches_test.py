"""A randomised test of the package under threads: each worker thread owns a
few evaluators of random settings and runs a random mix of single
evaluations, batches on one or several threads, and settings changes on
them, while all workers also share one evaluator per build; afterwards every
answer is checked against a sequential replay on fresh evaluators.

An owned evaluator's answers depend only on its own calls, so they are
replayed in order, random draws included. A shared evaluator's calls come in
the threads' order, so its texts draw nothing and read no clock, and its
settings never change: then any order gives the same answers.

EVALCALC_RANDOM_SECONDS sets how long it runs (default 3), EVALCALC_RANDOM_SEED
its seed (default: a new one, printed)."""

import os
import random
import sys
import threading
import time

import evalcalc

SEPARATORS = [".", ",", "\u00b7", "'", "\u066b"]
FUNCTIONS = ["ABS", "ATN", "COS", "EXP", "LOG", "SIN", "SQR", "TAN", "INT", "SGN"]
WORKERS = 4


def expression(rng, depth=0, draws=True):
    """A random text: mostly well formed, sometimes broken."""
    choice = rng.random()
    if depth > 3 or choice < 0.3:
        number = rng.choice(["0", "1", "2", "10", "0.5", "1,5", "3.25", "1E3", "999999999999"])
        return rng.choice(["", "-"]) + number if depth == 0 else number
    if choice < 0.5:
        return f"{rng.choice(FUNCTIONS)}({expression(rng, depth + 1, draws)})"
    if choice < 0.55 and draws:
        return "RND(0)"
    if choice < 0.6:
        return rng.choice(["2)", "((1", "1..2", "2*-3", "ätsch", "1/0", "10^308*10", "LOG(0)"])
    operator = rng.choice("+-*/^")
    left, right = expression(rng, depth + 1, draws), expression(rng, depth + 1, draws)
    text = f"{left}{operator}{right}"
    return f"({text})" if rng.random() < 0.3 else text


def answer(outcome):
    return (int(outcome.code), outcome.text, tuple(outcome.boxes), outcome.fault_message)


def batch_answers(batch):
    return [(int(c), t, tuple(b), f or "") for c, t, b, f in
            zip(batch.codes, batch.texts, batch.boxes, batch.faults)]


class Worker:
    def __init__(self, seed, shared, deadline):
        self.rng = random.Random(seed)
        self.shared = shared
        self.deadline = deadline
        # Each owned evaluator: its settings at the start and every call made on it.
        self.owned = []
        for _ in range(3):
            build = self.rng.choice(["first", "second"])
            decimal = self.rng.choice(SEPARATORS)
            self.owned.append((build, decimal, evalcalc.Evaluator(build, decimal), []))
        self.shared_calls = []
        self.counts = {"evaluate": 0, "batch": 0, "parts batch": 0, "setting": 0, "rows": 0}

    def run(self):
        while time.monotonic() < self.deadline:
            if self.rng.random() < 0.3:
                build = self.rng.choice(["first", "second"])
                texts = [expression(self.rng, draws=False) for _ in range(self.rng.randint(0, 40))]
                self.shared_calls.append((build, texts,
                                          self.call(self.shared[build], texts, 1)))
                continue
            _, _, evaluator, calls = self.rng.choice(self.owned)
            if self.rng.random() < 0.1:
                decimal = self.rng.choice(SEPARATORS)
                evaluator.decimal = decimal
                calls.append(("decimal", decimal, None))
                self.counts["setting"] += 1
                continue
            threads = self.rng.choice([1, 1, 2, 3, 64])
            texts = [expression(self.rng) for _ in range(self.rng.randint(0, 300))]
            calls.append(("texts", (texts, threads), self.call(evaluator, texts, threads)))

    def call(self, evaluator, texts, threads):
        self.counts["rows"] += len(texts)
        if len(texts) <= 3 and threads == 1:
            self.counts["evaluate"] += 1
            return [answer(evaluator.evaluate(text)) for text in texts]
        self.counts["parts batch" if threads > 1 else "batch"] += 1
        return batch_answers(evaluator.evaluate_many(texts, threads=threads))


def replay(build, decimal, calls):
    """The answers of calls made in order on a fresh evaluator, a batch on
    several threads as its parts on fresh evaluators of the same settings."""
    evaluator = evalcalc.Evaluator(build, decimal)
    mismatches = 0
    for kind, argument, answers in calls:
        if kind == "decimal":
            evaluator.decimal = decimal = argument
            continue
        texts, threads = argument
        parts = min(threads, len(texts), os.cpu_count() or 1) if threads > 1 else 0
        expected = []
        if parts == 0:
            expected = [answer(evaluator.evaluate(text)) for text in texts]
        for part in range(parts):
            fresh = evalcalc.Evaluator(build, decimal)
            begin, end = part * len(texts) // parts, (part + 1) * len(texts) // parts
            expected += [answer(fresh.evaluate(text)) for text in texts[begin:end]]
        if expected != answers:
            mismatches += 1
            print(f"MISMATCH {build} {decimal!r} threads={threads}: {texts!r}", file=sys.stderr)
    return mismatches


def main():
    seconds = float(os.environ.get("EVALCALC_RANDOM_SECONDS", "3"))
    seed = int(os.environ.get("EVALCALC_RANDOM_SEED", random.SystemRandom().randrange(2**32)))
    print(f"seed {seed}, {seconds:g} s, {WORKERS} threads")
    shared = {build: evalcalc.Evaluator(build) for build in ("first", "second")}
    deadline = time.monotonic() + seconds
    workers = [Worker(seed * 100 + i, shared, deadline) for i in range(WORKERS)]
    threads = [threading.Thread(target=worker.run) for worker in workers]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    mismatches = 0
    for worker in workers:
        for build, decimal, _, calls in worker.owned:
            mismatches += replay(build, decimal, calls)
        for build, texts, answers in worker.shared_calls:
            fresh = evalcalc.Evaluator(build)
            if [answer(fresh.evaluate(text)) for text in texts] != answers:
                mismatches += 1
                print(f"MISMATCH shared {build}: {texts!r}", file=sys.stderr)
    counts = {key: sum(w.counts[key] for w in workers) for key in workers[0].counts}
    calls = counts["evaluate"] + counts["batch"] + counts["parts batch"]
    counts["shared calls"] = sum(len(w.shared_calls) for w in workers)
    print(", ".join(f"{value} {key}" for key, value in counts.items()))
    print(f"{calls - mismatches} passed, {mismatches} failed")
    assert calls > 0, "no call was made"
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
