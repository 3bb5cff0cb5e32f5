"""Evaluates each argument in both builds with the Python module."""
import sys

import evalcalc

first = evalcalc.Evaluator(build="first")
second = evalcalc.Evaluator(build="second", decimal=",")
for text in sys.argv[1:]:
    for evaluator in (first, second):
        outcome = evaluator.evaluate(text)
        boxes = "; ".join(box.text for box in outcome.boxes)
        print(f"{evaluator.build:6} {text} -> {outcome.text} (code {outcome.code}) {boxes}".rstrip())
print("format_number:", evalcalc.format_number(2 / 3, decimal=","), evalcalc.__version__)
