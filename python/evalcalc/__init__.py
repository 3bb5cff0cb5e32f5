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

from typing import List, NamedTuple, Optional

from ._evalcalc import (
    BatchOutcome,
    Box,
    Code,
    Evaluator,
    Outcome,
    __version__,
    _builtin_descriptions,
    _hint,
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
    "Hint",
    "Outcome",
    "__version__",
    "builtin_descriptions",
    "builtin_names",
    "error_text",
    "evaluate",
    "format_number",
    "hint",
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


class Hint(NamedTuple):
    """Advice on a failed line: where (column, from 1, in characters) the
    spelling of another calculator starts, and what to write instead."""

    column: int
    text: str  # "write SQR(x) for sqrt("


def hint(text: str) -> Optional[Hint]:
    """Advice on a line whose outcome is an error, or None when the line
    holds nothing it recognises; the outcome itself stays as it is."""
    found = _hint(text)
    return None if found is None else Hint(*found)


class EvaluationError(ValueError):
    """An expression that is not a number: its code, the text the programs
    show for it (the error text, or the escaped fault's message) and a hint
    where one is known. The message carries that text, the fault's words for
    code 16 and the code: "Error: Wrong syntax! (code 2)", "floating-point
    fault (code 16)", "Floating point overflow: floating-point fault (code
    16)"."""

    def __init__(self, code: Code, text: str, hint: Optional[Hint] = None) -> None:
        words = Code(code).description
        if not text:
            shown = words
        elif code == Code.FAULT:
            shown = f"{text}: {words}"
        else:
            shown = text
        message = f"{shown} (code {int(code)})"
        if hint is not None:
            message += f"; hint: column {hint.column}: {hint.text}"
        super().__init__(message)
        self.code = code
        self.text = text
        self.hint = hint

    def __reduce__(self) -> "tuple[type, tuple[Code, str, Optional[Hint]]]":
        # BaseException pickles its args (the message) alone.
        return (type(self), (self.code, self.text, self.hint))


def evaluate(text: str, build: str = "first", decimal: str = ".") -> float:
    """The number of one expression, evaluated by a new Evaluator (so RND
    answers its first draw); raises EvaluationError when the expression has
    an error code or a fault escapes. NaN and infinities of the first build
    are numbers and are returned."""
    outcome = Evaluator(build=build, decimal=decimal).evaluate(text)
    if outcome.value is None:
        if outcome.fault_escaped:
            # No error code was assigned, so the outcome's code may read NONE;
            # an exception with the code of a number would contradict itself.
            raise EvaluationError(Code.FAULT, outcome.fault_message)
        advice = hint(text) if outcome.code != Code.FAULT else None
        raise EvaluationError(outcome.code, outcome.text, advice)
    return outcome.value
