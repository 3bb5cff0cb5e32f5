"""The expression engine of eval and eval-b."""

import enum
from typing import Any, Iterable, List, Literal, NamedTuple, Optional, Tuple

import numpy as np
import numpy.typing as npt

__version__: str

class Code(enum.IntEnum):
    """An evaluation's code."""
    NONE = 0
    DECIMAL_SEPARATOR = 1
    SYNTAX = 2
    SIGN_OR_BRACKET = 4
    BRACKET = 8
    FAULT = 16
    @property
    def description(self) -> str: ...

class Box:
    """A box that an evaluation raised."""
    @property
    def kind(self) -> Literal["runtime_error", "result", "error"]: ...
    @property
    def caption(self) -> str: ...
    @property
    def text(self) -> str: ...

class Outcome:
    """What one evaluation produced."""
    @property
    def code(self) -> Code: ...
    @property
    def text(self) -> str: ...
    @property
    def value(self) -> Optional[float]: ...
    @property
    def ok(self) -> bool: ...
    @property
    def boxes(self) -> List[Box]: ...
    @property
    def fault_escaped(self) -> bool: ...
    @property
    def fault_message(self) -> str: ...

class BatchOutcome:
    """The outcomes of Evaluator.evaluate_many as columns."""
    @property
    def codes(self) -> npt.NDArray[np.int64]: ...
    @property
    def values(self) -> npt.NDArray[np.float64]: ...
    @property
    def texts(self) -> List[str]: ...
    @property
    def boxes(self) -> List[Tuple[Box, ...]]: ...
    @property
    def faults(self) -> List[Optional[str]]: ...
    def __len__(self) -> int: ...
    # A pandas DataFrame (columns code, value, text, boxes, fault); Any, since
    # pandas carries no types of its own.
    def to_pandas(self) -> Any: ...

class Evaluator:
    """An evaluator of one build."""
    def __init__(self, build: Literal["first", "second"] = "first", decimal: str = ".") -> None: ...
    def evaluate(self, text: str, silent: bool = True) -> Outcome: ...
    # None, NaN and pd.NA are missing cells; a pandas Series is not typed.
    # columns: the columns to fill; the BatchOutcome's others are None.
    def evaluate_many(
        self,
        texts: Iterable[Optional[str]],
        *,
        threads: int = 1,
        columns: Optional[Iterable[Literal["code", "value", "text", "boxes", "fault"]]] = None,
    ) -> BatchOutcome: ...
    decimal: str
    @property
    def build(self) -> Literal["first", "second"]: ...

class Hint(NamedTuple):
    """Advice on a failed line."""
    column: int
    text: str

def hint(text: str) -> Optional[Hint]: ...

class EvaluationError(ValueError):
    code: Code
    text: str
    hint: Optional[Hint]
    def __init__(self, code: Code, text: str, hint: Optional[Hint] = None) -> None: ...

def evaluate(text: str, build: Literal["first", "second"] = "first", decimal: str = ".") -> float: ...
def format_number(x: float, decimal: str = ".") -> str: ...
def error_text(code: int) -> str: ...

class BuiltinDescription(NamedTuple):
    """What a built-in name does, for people."""
    name: str
    argument: str
    meaning: str
    example: str

def builtin_names() -> List[str]: ...
def builtin_descriptions() -> List[BuiltinDescription]: ...
