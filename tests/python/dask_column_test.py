"""Runs examples/dask_column.py on a two-worker LocalCluster over 10^5
generated rows and compares every row with a loop of evaluate.
    dask_column_test.py EXAMPLE"""

import csv
import math
import os
import random
import subprocess
import sys
import tempfile
from typing import List

import pandas as pd

import evalcalc

ROWS = 100_000
# No RND and no clock: each partition has its own evaluator, and the loop
# below one for all rows.
PIECES = ["1", "2.5", "10", "0", "1,5", "3.", "-4", "SQR(2)", "SQR(-1)", "LOG(0)", "EXP(1000)",
          "10^308", "(1+2)", "((3)", "2)", "SIN(1)", "ATN(1)*4", "ä", "", "7/0", "1.2.3"]


def expression(draw: random.Random) -> str:
    terms = [draw.choice(PIECES) for _ in range(draw.randint(1, 6))]
    ops = [draw.choice("+-*/^") for _ in terms[1:]]
    text = terms[0]
    for op, term in zip(ops, terms[1:]):
        text += op + term
    return text


def write_rows(path: str, texts: List[str]) -> None:
    with open(path, "w", newline="", encoding="utf-8") as file:
        writer = csv.writer(file)
        writer.writerow(["id", "expression"])
        writer.writerows(enumerate(texts))


def differences(texts: List[str], output: str) -> int:
    """How many problems the example's output has against a loop of
    evaluate over texts (each reported), 0 when none."""
    table = pd.read_csv(output, dtype={"id": int, "expression": str, "text": str},
                        keep_default_na=False, na_values={"value": [""]},
                        float_precision="round_trip")
    if list(table["id"]) != list(range(len(texts))) or list(table["expression"]) != texts:
        print("FAIL: rows lost, added or reordered")
        return 1
    evaluator = evalcalc.Evaluator()
    mismatches = 0
    for text, code, value, shown in zip(texts, table["code"], table["value"], table["text"]):
        outcome = evaluator.evaluate(text)
        expected = outcome.value if outcome.value is not None else math.nan
        same_value = (math.isnan(expected) and math.isnan(value)) or expected == value
        if code != outcome.code or not same_value or shown != outcome.text:
            mismatches += 1
            if mismatches <= 5:
                print(f"row {text!r}: got {code} {value!r} {shown!r}, expected {outcome!r}")
    kinds = table["code"].value_counts().to_dict()
    print(f"{len(texts)} rows compared, {mismatches} differ; codes {kinds}")
    # The rows reach numbers, NaN, errors and escaped faults alike.
    if len(kinds) < 3 or table["value"].isna().sum() == 0:
        print("FAIL: the generated rows do not reach enough kinds of answer")
        return 1
    return 1 if mismatches else 0


def main() -> int:
    example = sys.argv[1]
    draw = random.Random(20240602)
    texts = [expression(draw) for _ in range(ROWS)]
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "expressions.csv")
        write_rows(source, texts)
        output = os.path.join(work, "result.csv")
        # Small blocks: many partitions over both workers.
        run = subprocess.run([sys.executable, example, source, "--workers", "2",
                              "--blocksize", "256KB", "--output", output],
                             capture_output=True, text=True, timeout=540)
        print(run.stdout)
        if run.returncode != 0:
            print(run.stderr)
            print("FAIL: the example exited with", run.returncode)
            return 1
        if "on 2 workers" not in run.stdout:
            print("FAIL: not on two workers")
            return 1
        return differences(texts, output)


if __name__ == "__main__":
    sys.exit(main())
