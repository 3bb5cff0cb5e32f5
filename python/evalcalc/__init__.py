"""The expression engine of eval and eval-b: the same answers, error texts and
maths reports as the programs, in both builds.

    >>> import evalcalc
    >>> evalcalc.evaluate("1+2*3")
    7.0
    >>> evalcalc.Evaluator(build="second").evaluate("SQR(-1)").code
    <Code.FAULT: 16>

An Evaluator may be shared by threads (its calls take turns); separate
evaluators run in parallel (evaluate keeps the GIL for texts of at most
256 bytes, which take less time than releasing it would). Evaluator.evaluate_many evaluates a whole column
with the GIL released, optionally on several threads. builtin_names and
builtin_descriptions tell the names the engine knows and what each does.
"""

from typing import List, NamedTuple

from ._evalcalc import (
    BatchOutcome,
    Box,
    Code,
    Evaluator,
    Outcome,
    __version__,
    _builtin_descriptions,
    builtin_names,
    error_text,
    format_number,
)

__all__ = [
    "BatchOutcome",
    "BuiltinDescription",
    "Box",
    "Code",
    "EvaluationError",
    "Evaluator",
    "Outcome",
    "__version__",
    "builtin_descriptions",
    "builtin_names",
    "error_text",
    "evaluate",
    "format_number",
]


class BuiltinDescription(NamedTuple):
    """What a built-in name does, for people, from the engine's own table."""

    name: str  # "SQR"
    argument: str  # "x", or "ignored" (the constants, clock and random names: PI(0))
    meaning: str  # "square root of x"
    example: str  # a call to evaluate: "SQR(2)"


def builtin_descriptions() -> List[BuiltinDescription]:
    """One BuiltinDescription per built-in name, in the order of
    builtin_names(), as a new list."""
    return [BuiltinDescription(*row) for row in _builtin_descriptions()]


class EvaluationError(ValueError):
    """An expression that is not a number: its code and the text the programs
    show for it (the error text, or the escaped fault's message)."""

    def __init__(self, code: Code, text: str) -> None:
        super().__init__(f"{text} (code {int(code)})")
        self.code = code
        self.text = text

    def __reduce__(self) -> "tuple[type, tuple[Code, str]]":
        # BaseException pickles its args (the message) alone.
        return (type(self), (self.code, self.text))


def evaluate(text: str, build: str = "first", decimal: str = ".") -> float:
    """The number of one expression, evaluated by a new Evaluator (so RND
    answers its first draw); raises EvaluationError when the expression has
    an error code or a fault escapes. NaN and infinities of the first build
    are numbers and are returned."""
    outcome = Evaluator(build=build, decimal=decimal).evaluate(text)
    if outcome.value is None:
        raise EvaluationError(outcome.code, outcome.fault_message if outcome.fault_escaped
                              else outcome.text)
    return outcome.value
