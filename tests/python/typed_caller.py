"""A caller of evalcalc as a type checker sees it. Each line that ends in a
comment "# type error: CODE" must give exactly that mypy error, and no other
line any error (typed_caller_test.sh)."""

import math
from typing import List, Optional

import numpy as np
import numpy.typing as npt

import evalcalc
from evalcalc import Code, Evaluator, Outcome


def shown(outcome: Outcome) -> str:
    code: Code = outcome.code
    value: Optional[float] = outcome.value
    return f"{int(code)} {outcome.text} {value} {outcome.ok}"


evaluator = Evaluator(build="second", decimal=",")
outcome = evaluator.evaluate("1+2")
print(shown(outcome), evalcalc.__version__, evalcalc.format_number(math.pi))
batch = evaluator.evaluate_many(["1", "2)"], threads=2)
codes: npt.NDArray[np.int64] = batch.codes
values: npt.NDArray[np.float64] = batch.values
texts: List[str] = batch.texts
faults: List[Optional[str]] = batch.faults
# A blank cell is a missing row; to_pandas answers a DataFrame.
blanks = evaluator.evaluate_many(["1", None])
print(blanks.to_pandas().shape)
number: float = evalcalc.evaluate("2*3")
try:
    evalcalc.evaluate("2)")
except evalcalc.EvaluationError as error:
    print(error.code.name, error.text)

names: List[str] = evalcalc.builtin_names()
described: evalcalc.BuiltinDescription = evalcalc.builtin_descriptions()[0]
meaning: str = described.meaning
print(names[0], described.name, described.argument, meaning, described.example)

sure: float = outcome.value  # type error: assignment
evaluator.evaluate(12)  # type error: arg-type
Evaluator(build="third")  # type error: arg-type
evaluator.evaluate_many(["1"], 2)  # type error: misc
evaluator.evaluate_many([1.5])  # type error: list-item
evaluator.build = "first"  # type error: misc
label: int = evalcalc.format_number(1.5)  # type error: assignment
outcome.colour  # type error: attr-defined
described.colour  # type error: attr-defined
count: str = len(evalcalc.builtin_names())  # type error: assignment
