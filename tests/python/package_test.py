"""The Python package evalcalc as Python code expects it: codes as an enum,
outcomes that compare, pickle and show their fields, one-character
separators, one version with the C library, refused half-made objects, an
evaluator shared by threads, evaluate_many against a loop of evaluate, and
the built-in names and their descriptions.

Run with the package on PYTHONPATH; EVALCALC_LIBRARY names the engine
library whose C version the package must report, EVALCALC_PROJECT_VERSION
the project's version, EVALCALC_CLI (optional) the eval-cli whose list of
names the package's must be."""

import ctypes
import io
import itertools
import math
import os
import pickle
import re
import subprocess
import sys
import threading
import unittest

import numpy as np
import pandas as pd

import evalcalc
from evalcalc import Code

# Numbers, every error code, first-build reports, an escaped fault, and
# random draws (which carry on from one evaluation to the next).
TEXTS = [
    "1+2+3+4+(1*2*3^(3-1)/18-1/2)", "RND(0)", "SQR(-1)+LOG(0)", "1/0", "10^308+10^308",
    "2)", "1,5+1.5", "2*-3", "RND(0)*10", "3*4", "((2)", "1.2.3", "RND(0)+RND(0)",
    "EXP(1000)", "", "HTAN(1000)", "123456789012345678901234567890/7", "RND(0)", "SIN(2^60)",
    "LOG(-1)", "ätsch", "RND(0)",
]


SEPARATOR_RULE = ("a decimal separator is one punctuation mark or symbol (not a letter, digit, "
                  "space, bracket, sign or operator)")


def separator_table():
    """(verdict, character, line) of the decimal separators' table that every face shares."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support",
                        "decimal_separators.txt")
    with open(path, encoding="utf-8") as table:
        for line in table:
            if line.strip() and not line.startswith("#"):
                verdict, code = line.split()[:2]
                yield verdict, chr(int(code, 16)), line.strip()


def row(outcome):
    """What a batch row holds of an outcome."""
    value = outcome.value if outcome.value is not None else math.nan
    fault = outcome.fault_message if outcome.fault_escaped else None
    return (int(outcome.code), value, outcome.text, tuple(outcome.boxes), fault)


def same_rows(test, batch, outcomes):
    test.assertEqual(len(batch), len(outcomes))
    for i, outcome in enumerate(outcomes):
        code, value, text, boxes, fault = row(outcome)
        test.assertEqual(batch.codes[i], code, i)
        if math.isnan(value):
            test.assertTrue(math.isnan(batch.values[i]), i)
        else:
            test.assertEqual(batch.values[i], value, i)
        test.assertEqual(batch.texts[i], text, i)
        test.assertEqual(batch.boxes[i], boxes, i)
        test.assertEqual(batch.faults[i], fault, i)


class OutcomeTest(unittest.TestCase):
    def test_codes_follow_the_shared_table(self):
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support",
                            "codes.txt")
        with open(path, encoding="utf-8") as table:
            rows = [line.rstrip("\n").split("\t") for line in table
                    if line.strip() and not line.startswith("#")]
        self.assertEqual([(int(c), n, d) for c, n, d, _ in rows],
                         [(int(code), code.name, code.description) for code in Code])
        for code, _, _, message in rows:
            self.assertEqual(evalcalc.error_text(int(code)), message, code)

    def test_codes_name_the_error_texts(self):
        self.assertEqual([(c.name, int(c)) for c in Code],
                         [("NONE", 0), ("DECIMAL_SEPARATOR", 1), ("SYNTAX", 2),
                          ("SIGN_OR_BRACKET", 4), ("BRACKET", 8), ("FAULT", 16)])
        cases = [  # build, text, code, ok, value, text shown
            ("first", "1+2", Code.NONE, True, 3.0, "3"),
            ("first", "1.2.3", Code.SIGN_OR_BRACKET, False, None, evalcalc.error_text(4)),
            ("second", "ABC", Code.SYNTAX, False, None, "Error: Wrong syntax!"),
            ("first", "2)", Code.BRACKET, False, None, "Error: Wrong bracket placement!"),
            ("second", "SQR(-1)", Code.FAULT, False, None, ""),
            ("first", "10^308+10^308", Code.NONE, False, None, ""),
        ]
        for build, text, code, ok, value, shown in cases:
            with self.subTest(build=build, text=text):
                outcome = evalcalc.Evaluator(build=build).evaluate(text)
                self.assertIs(outcome.code, code)
                self.assertIsInstance(outcome.code, Code)
                self.assertEqual(outcome.ok, ok)
                self.assertEqual(outcome.value, value)
                self.assertEqual(outcome.text, shown)
        nan = evalcalc.Evaluator().evaluate("SQR(-1)")
        self.assertTrue(nan.ok)
        self.assertTrue(math.isnan(nan.value))
        for code in (1, 2, 4, 8):
            self.assertTrue(evalcalc.error_text(code).startswith("Error: Wrong "))
        self.assertIn("decimal separator", evalcalc.error_text(Code.DECIMAL_SEPARATOR))
        self.assertEqual(evalcalc.error_text(0), "")

    def test_outcomes_pickle_compare_and_show_their_fields(self):
        evaluator = evalcalc.Evaluator()
        outcomes = [evaluator.evaluate(t, silent=False) for t in TEXTS]
        for outcome in outcomes:
            with self.subTest(text=outcome.text):
                copy = pickle.loads(pickle.dumps(outcome))
                self.assertEqual(copy, outcome)
                self.assertEqual(repr(copy), repr(outcome))
                self.assertEqual(hash(copy), hash(outcome))
                for box in outcome.boxes:
                    self.assertEqual(pickle.loads(pickle.dumps(box)), box)
        # Equal by value: the same text in two evaluators, and NaN equal to NaN.
        again = evalcalc.Evaluator()
        self.assertEqual(again.evaluate("SQR(-1)+LOG(0)"), evaluator.evaluate("SQR(-1)+LOG(0)"))
        self.assertNotEqual(again.evaluate("3*4"), again.evaluate("3*5"))
        self.assertNotEqual(again.evaluate("3*4"), "12")
        shown = repr(evaluator.evaluate("SQR(-1)+LOG(0)"))
        for field in ("code=Code.NONE", "text='NAN'", "value=nan", "sqrt: DOMAIN error",
                      "log: SING error", "fault_escaped=False"):
            self.assertIn(field, shown)
        self.assertIn("fault_message='Floating point overflow'",
                      repr(evaluator.evaluate("10^308+10^308")))
        self.assertEqual(repr(evalcalc.Evaluator("second", ",")),
                         "Evaluator(build='second', decimal=',')")

    def test_evaluate_answers_a_float_or_raises(self):
        self.assertEqual(evalcalc.evaluate("1+2*3"), 7.0)
        self.assertEqual(evalcalc.evaluate("1,5", build="second", decimal=","), 1.5)
        # text, build, code, shown text, the exception's words, its hint
        cases = [("2)", "first", Code.BRACKET, "Error: Wrong bracket placement!",
                  "Error: Wrong bracket placement! (code 8); hint: column 2: this ) closes no bracket",
                  (2, "this ) closes no bracket")),
                 ("SQR(-1)", "second", Code.FAULT, "", "floating-point fault (code 16)", None),
                 ("1/0", "first", Code.FAULT, "", "floating-point fault (code 16)", None),
                 # An escaped fault: the outcome holds no error code, the
                 # exception the fault's.
                 ("10^308+10^308", "first", Code.FAULT, "Floating point overflow",
                  "Floating point overflow: floating-point fault (code 16)", None),
                 ("10^308+10^308", "second", Code.FAULT, "Floating point overflow",
                  "Floating point overflow: floating-point fault (code 16)", None),
                 ("sqrt(2)", "first", Code.SYNTAX, "Error: Wrong syntax!",
                  "Error: Wrong syntax! (code 2); hint: column 1: write SQR(x) for sqrt(",
                  (1, "write SQR(x) for sqrt(")),
                 ("1..2", "first", Code.SIGN_OR_BRACKET, "Error: Wrong sign or bracket placement!",
                  "Error: Wrong sign or bracket placement! (code 4)", None)]
        for text, build, code, shown, words, advice in cases:
            with self.subTest(text=text):
                with self.assertRaises(evalcalc.EvaluationError) as caught:
                    evalcalc.evaluate(text, build=build)
                self.assertIs(caught.exception.code, code)
                self.assertEqual(caught.exception.text, shown)
                self.assertEqual(str(caught.exception), words)
                self.assertEqual(caught.exception.hint, advice)
                self.assertEqual(evalcalc.hint(text), advice)
                copy = pickle.loads(pickle.dumps(caught.exception))
                self.assertEqual((copy.code, copy.text, copy.hint, str(copy)),
                                 (code, shown, advice, words))

    def test_evaluate_takes_its_arguments_as_a_python_function_would(self):
        evaluator = evalcalc.Evaluator()
        shown = [evalcalc.Box]  # the boxes of silent=False: one result box
        calls = [  # arguments, keywords, boxes raised
            (("2*3",), {}, []),
            (("2*3", False), {}, shown),
            (("2*3",), {"silent": False}, shown),
            ((), {"text": "2*3", "silent": 0}, shown),
            ((b"2*3",), {}, []),
        ]
        for args, kwargs, boxes in calls:
            with self.subTest(args=args, kwargs=kwargs):
                outcome = evaluator.evaluate(*args, **kwargs)
                self.assertEqual(outcome.value, 6.0)
                self.assertEqual([type(b) for b in outcome.boxes], boxes)
        refused = [
            ((), {}, "missing required argument 'text'"),
            (("1", True, 3), {}, "at most 2 arguments"),
            (("1",), {"text": "2"}, "multiple values for argument 'text'"),
            (("1",), {"quiet": True}, "unexpected keyword argument 'quiet'"),
            ((5,), {}, "must be str or bytes, not int"),
        ]
        for args, kwargs, message in refused:
            with self.subTest(args=args, kwargs=kwargs):
                with self.assertRaisesRegex(TypeError, message):
                    evaluator.evaluate(*args, **kwargs)
        with self.assertRaises(UnicodeEncodeError):
            evaluator.evaluate("1+\ud800")
        with self.assertRaises(TypeError):
            evalcalc.Outcome()


class SettingsTest(unittest.TestCase):
    def test_separators_follow_the_shared_table(self):
        rows = 0
        evaluator = evalcalc.Evaluator()
        for verdict, separator, line in separator_table():
            rows += 1
            with self.subTest(line=line):
                if verdict == "allowed":
                    self.assertEqual(evalcalc.Evaluator(decimal=separator).decimal, separator)
                    self.assertEqual(evalcalc.format_number(1.5, decimal=separator),
                                     "1" + separator + "5")
                    continue
                for refuse in (lambda: evalcalc.Evaluator(decimal=separator),
                               lambda: evalcalc.format_number(1.5, decimal=separator),
                               lambda: setattr(evaluator, "decimal", separator)):
                    with self.assertRaises(ValueError) as refused:
                        refuse()
                    self.assertTrue(str(refused.exception).startswith(SEPARATOR_RULE),
                                    str(refused.exception))
                self.assertEqual(evaluator.decimal, ".")
        self.assertGreater(rows, 30)
        # Not one character, or no UTF-8 at all.
        for bad in ("", "ab", ",,", "\ud800"):
            with self.subTest(bad=bad):
                with self.assertRaisesRegex(ValueError, "^" + re.escape(SEPARATOR_RULE)):
                    evalcalc.Evaluator(decimal=bad)
        with self.assertRaises(ValueError):
            evalcalc.Evaluator(build="third")

    def test_one_version_everywhere(self):
        library = ctypes.CDLL(os.environ["EVALCALC_LIBRARY"])
        library.evalcalc_version.restype = ctypes.c_char_p
        self.assertEqual(evalcalc.__version__, library.evalcalc_version().decode())
        self.assertEqual(evalcalc.__version__, os.environ["EVALCALC_PROJECT_VERSION"])

    def test_half_made_objects_are_refused(self):
        calls = [
            (evalcalc.Evaluator, lambda o: o.evaluate("1")),
            (evalcalc.Evaluator, lambda o: o.evaluate_many(["1"])),
            (evalcalc.Evaluator, lambda o: o.decimal),
            (evalcalc.Evaluator, lambda o: o.build),
            (evalcalc.Outcome, lambda o: o.value),
            (evalcalc.Outcome, lambda o: o == o),
            (evalcalc.Outcome, lambda o: pickle.dumps(o)),
            (evalcalc.Box, lambda o: o.text),
            (evalcalc.BatchOutcome, lambda o: o.codes),
            (evalcalc.BatchOutcome, len),
        ]
        for cls, call in calls:
            with self.subTest(cls=cls.__name__):
                with self.assertRaises(TypeError):
                    call(cls.__new__(cls))
        with self.assertRaises(TypeError):
            evalcalc.Evaluator.evaluate(object(), "1")


class ThreadTest(unittest.TestCase):
    # No RND here: which thread draws first is the threads' order.
    # Long rows keep two threads inside the engine at once often enough that
    # an unserialised context shows (boxes land in the wrong outcome, texts
    # mix up); short ones vary what is asked.
    SHARED = ["SQR(-1)+LOG(0)", "3*4", "2)", "10^308+10^308", "1,5+1.5", "LOG(-1)",
              "+".join(["SQR(-1)"] * 300), "*".join(["1.001"] * 3000),
              "-".join(["(2+3*4)"] * 2000) + ")", "123456789012345678901234567890/7",
              "((2)", "EXP(1000)", "HTAN(1000)"]

    def run_threads(self, evaluator_for, passes=300):
        expected = {b: [row(evalcalc.Evaluator(b).evaluate(t)) for t in self.SHARED]
                    for b in ("first", "second")}
        wrong = []

        def work(index):
            build = "first" if index % 2 == 0 else "second"
            evaluator = evaluator_for(build, index)
            for n in range(passes):
                # Each thread walks the table from its own offset, so the
                # threads ask different things at the same time.
                k = (n + index * 3) % len(self.SHARED)
                got = row(evaluator.evaluate(self.SHARED[k]))
                want = expected[evaluator.build][k]
                if repr(got) != repr(want):
                    wrong.append((index, self.SHARED[k], got, want))

        threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(wrong, [])

    def test_one_evaluator_shared_by_four_threads(self):
        shared = evalcalc.Evaluator("first")
        self.run_threads(lambda build, index: shared)

    def test_separate_evaluators_in_four_threads(self):
        self.run_threads(lambda build, index: evalcalc.Evaluator(build))

    def test_a_batch_and_single_calls_share_an_evaluator(self):
        shared = evalcalc.Evaluator()
        texts = self.SHARED * 200
        expected = [row(evalcalc.Evaluator().evaluate(t)) for t in texts]
        results = {}

        def batch(key):
            results[key] = shared.evaluate_many(texts, threads=2)

        threads = [threading.Thread(target=batch, args=(k,)) for k in range(2)]
        for thread in threads:
            thread.start()
        singles = [row(shared.evaluate(t)) for t in texts[:50]]
        for thread in threads:
            thread.join()
        self.assertEqual(repr(singles), repr(expected[:50]))
        for key in range(2):
            self.assertEqual([repr(r) for r in zip(results[key].codes.tolist(),
                                                   results[key].texts)],
                             [repr((c, t)) for c, _, t, _, _ in expected])


class BatchTest(unittest.TestCase):
    def test_one_thread_answers_as_a_loop_of_evaluate(self):
        inputs = [list, tuple, lambda t: np.array(t, dtype=object), np.array, pd.Series,
                  lambda t: pd.Series(t, dtype="string")]
        for build in ("first", "second"):
            for make in inputs:
                with self.subTest(build=build, input=make):
                    looped = evalcalc.Evaluator(build, ",")
                    batched = evalcalc.Evaluator(build, ",")
                    looped.evaluate("RND(0)")
                    batched.evaluate("RND(0)")
                    outcomes = [looped.evaluate(t) for t in TEXTS]
                    batch = batched.evaluate_many(make(TEXTS))
                    self.assertEqual(batch.codes.dtype, np.int64)
                    self.assertEqual(batch.values.dtype, np.float64)
                    self.assertIsInstance(batch.texts, list)
                    same_rows(self, batch, outcomes)
                    # The batch carried the evaluator's random sequence on.
                    self.assertEqual(batched.evaluate("RND(0)"), looped.evaluate("RND(0)"))
        batch = evalcalc.Evaluator().evaluate_many(TEXTS)
        self.assertEqual(batch.faults[4], "Floating point overflow")
        self.assertEqual(len(batch.boxes[2]), 2)
        self.assertTrue(math.isnan(batch.values[5]))

    def test_columns_hold_the_whole_batchs_and_the_others_are_none(self):
        fields = {"code": "codes", "value": "values", "text": "texts", "boxes": "boxes",
                  "fault": "faults"}
        choices = [("code", "value"), ("text",), ("boxes", "fault"), ["value"], (),
                   tuple(fields)]
        for threads in (1, 2):
            whole = evalcalc.Evaluator("second").evaluate_many(TEXTS, threads=threads)
            for columns in choices:
                with self.subTest(threads=threads, columns=columns):
                    part = evalcalc.Evaluator("second").evaluate_many(
                        TEXTS, threads=threads, columns=columns)
                    self.assertEqual(len(part), len(TEXTS))
                    for name, field in fields.items():
                        if name in columns:
                            # NaN rows are equal only as bits.
                            self.assertEqual(repr(list(getattr(part, field))),
                                             repr(list(getattr(whole, field))))
                        else:
                            self.assertIsNone(getattr(part, field))
        evaluator = evalcalc.Evaluator()
        for bad, error in (("code", TypeError), (["codes"], ValueError), ([1], TypeError),
                           (5, TypeError)):
            with self.subTest(bad=bad):
                with self.assertRaises(error):
                    evaluator.evaluate_many(["1"], columns=bad)

    def test_a_long_batch_is_one_call_among_another_threads_calls(self):
        # More rows than the engine evaluates between two conversions to
        # Python objects (when the GIL is taken back): no call of another
        # thread on the same evaluator may come between two of its parts.
        # The batch's draws are then one contiguous run of the evaluator's
        # random sequence, and the other thread's draws the rest, in order.
        rows, singles = 20000, 5000
        reference = evalcalc.Evaluator()
        sequence = [reference.evaluate("RND(0)").value for _ in range(rows + singles)]
        shared = evalcalc.Evaluator()
        drawn = []
        # A text long enough to be evaluated with the GIL released: the
        # thread then waits for the evaluator without the GIL, ready to take
        # it whenever the batch lets go.
        draw = "RND(0)" + "+0" * 200

        def single_calls():
            for _ in range(singles):
                drawn.append(shared.evaluate(draw).value)

        other = threading.Thread(target=single_calls)
        other.start()
        batch = shared.evaluate_many(["RND(0)"] * rows).values.tolist()
        other.join()
        # RND's values repeat now and then, so the batch's place is found by
        # trying every point where the other thread's draws could have
        # stopped for it.
        def batch_at(k):
            return (drawn[:k] == sequence[:k] and batch == sequence[k:k + rows]
                    and drawn[k:] == sequence[k + rows:])

        self.assertTrue(any(batch_at(k) for k in range(singles + 1) if sequence[k] == batch[0]),
                        "the batch is not one contiguous run of the evaluator's sequence")

    def test_threads_cut_the_rows_into_parts_on_new_evaluators(self):
        # Also parts of several blocks (a block is 1,024 rows), which their
        # threads convert while the other parts are evaluated.
        # At most one part per processor: more threads would only wait.
        for texts, threads in itertools.product((TEXTS * 7, TEXTS * 300), (2, 3, 5, 1000, 10**9)):
            with self.subTest(rows=len(texts), threads=threads):
                evaluator = evalcalc.Evaluator()
                evaluator.evaluate("RND(0)")
                batch = evaluator.evaluate_many(texts, threads=threads)
                parts = min(threads, len(texts), os.cpu_count() or 1)
                outcomes = []
                for part in range(parts):
                    fresh = evalcalc.Evaluator()
                    begin, end = part * len(texts) // parts, (part + 1) * len(texts) // parts
                    outcomes += [fresh.evaluate(t) for t in texts[begin:end]]
                same_rows(self, batch, outcomes)
                second = evalcalc.Evaluator()
                second.evaluate("RND(0)")
                self.assertEqual(evaluator.evaluate("RND(0)"), second.evaluate("RND(0)"))

    def test_missing_cells_are_missing_rows(self):
        # Each way a column of texts holds a blank cell; the row is not
        # evaluated (no random draw), the texts around it are.
        texts = ["RND(0)", "2)", "RND(0)", "10^308+10^308", "RND(0)"]
        inputs = [  # label, column with cells 1 and 3 blank
            ("None in a list", lambda t: [t[0], None, t[2], None, t[4]]),
            ("NaN in a list", lambda t: [t[0], math.nan, t[2], np.float64("nan"), t[4]]),
            ("pd.NA in a list", lambda t: [t[0], pd.NA, t[2], pd.NA, t[4]]),
            ("object Series", lambda t: pd.Series([t[0], None, t[2], math.nan, t[4]])),
            ("string Series", lambda t: pd.Series([t[0], None, t[2], pd.NA, t[4]],
                                                  dtype="string")),
            ("NumPy objects", lambda t: np.array([t[0], None, t[2], math.nan, t[4]],
                                                 dtype=object)),
            ("CSV read by pandas", lambda t: pd.read_csv(
                io.StringIO(f"e\n{t[0]}\n\n{t[2]}\nNA\n{t[4]}\n"), skip_blank_lines=False,
                dtype=str)["e"]),
        ]
        present = [texts[0], texts[2], texts[4]]
        for build, threads in itertools.product(("first", "second"), (1, 2)):
            for label, make in inputs:
                with self.subTest(build=build, threads=threads, input=label):
                    column = make(texts)
                    evaluated = evalcalc.Evaluator(build).evaluate_many(present, threads=threads)
                    batch = evalcalc.Evaluator(build).evaluate_many(column, threads=threads)
                    self.assertEqual(len(batch), 5)
                    for row_number, kept in ((0, 0), (2, 1), (4, 2)):
                        self.assertEqual(batch.codes[row_number], evaluated.codes[kept])
                        self.assertEqual(batch.texts[row_number], evaluated.texts[kept])
                        self.assertEqual(batch.values[row_number], evaluated.values[kept])
                    for blank in (1, 3):
                        self.assertEqual(batch.codes[blank], -1)
                        self.assertTrue(math.isnan(batch.values[blank]))
                        self.assertEqual(
                            (batch.texts[blank], batch.boxes[blank], batch.faults[blank]),
                            ("", (), None))
        # All blank, and the threads' parts cut among the texts alone.
        self.assertEqual(list(evalcalc.Evaluator().evaluate_many([None] * 3, threads=2).codes),
                         [-1, -1, -1])
        mixed = ([None] * 50 + ["1+1", "2)"]) * 40
        self.assertEqual(list(evalcalc.Evaluator().evaluate_many(mixed, threads=3).codes),
                         ([-1] * 50 + [0, 8]) * 40)

    def test_a_batch_as_a_data_frame(self):
        texts = ["1/4", "2)", None, "SQR(-1)+LOG(0)", "10^308+10^308"]
        evaluator = evalcalc.Evaluator()
        for column, index in ((texts, pd.RangeIndex(5)),
                              (pd.Series(texts, index=[10, 20, 30, 40, 50]),
                               pd.Index([10, 20, 30, 40, 50])),
                              (pd.Series(texts, index=list("abcde"), dtype="string"),
                               pd.Index(list("abcde")))):
            with self.subTest(index=index):
                batch = evaluator.evaluate_many(column)
                frame = batch.to_pandas()
                self.assertEqual(list(frame.columns), ["code", "value", "text", "boxes", "fault"])
                pd.testing.assert_index_equal(frame.index, index)
                self.assertEqual(frame["code"].dtype, np.int64)
                self.assertEqual(frame["value"].dtype, np.float64)
                self.assertEqual(frame["code"].tolist(), batch.codes.tolist())
                np.testing.assert_array_equal(frame["value"].to_numpy(), batch.values)
                self.assertEqual(frame["text"].tolist(), batch.texts)
                self.assertEqual(frame["boxes"].tolist(), batch.boxes)
                self.assertEqual(frame["fault"].tolist(), batch.faults)
                # The frame is a copy: changing it leaves the batch as it was.
                frame.loc[index[0], "code"] = 99
                self.assertEqual(batch.codes[0], 0)

    def test_batches_pickle(self):
        evaluator = evalcalc.Evaluator()
        for column in (TEXTS + [None], pd.Series(TEXTS, index=range(100, 100 + len(TEXTS))), []):
            with self.subTest(rows=len(column)):
                batch = evaluator.evaluate_many(column)
                copy = pickle.loads(pickle.dumps(batch))
                self.assertIsInstance(copy, evalcalc.BatchOutcome)
                self.assertEqual(len(copy), len(batch))
                self.assertEqual(copy.codes.dtype, np.int64)
                np.testing.assert_array_equal(copy.codes, batch.codes)
                np.testing.assert_array_equal(copy.values, batch.values)
                self.assertEqual((copy.texts, copy.boxes, copy.faults),
                                 (batch.texts, batch.boxes, batch.faults))
                pd.testing.assert_frame_equal(copy.to_pandas(), batch.to_pandas())
        # Only the columns asked for, missing cells among the rows.
        for columns in (("code", "value"), ("text", "fault"), ()):
            with self.subTest(columns=columns):
                batch = evaluator.evaluate_many(["1+1", None, "2)"], columns=columns)
                copy = pickle.loads(pickle.dumps(batch))
                self.assertEqual(len(copy), 3)
                self.assertEqual(repr([getattr(copy, field) for field in ("codes", "values", "texts",
                                                                         "boxes", "faults")]),
                                 repr([getattr(batch, field) for field in ("codes", "values", "texts",
                                                                          "boxes", "faults")]))
                pd.testing.assert_frame_equal(copy.to_pandas(), batch.to_pandas())
                self.assertEqual(list(batch.to_pandas().columns), list(columns))
        for state in ((), (1, 2, 3, 4, 5, 6, 7), "codes",
                      (2, np.zeros(2, np.int64), np.zeros(2), ["1", "2"], [(), ()], [None], None),
                      (1, np.zeros(1, np.int64), np.zeros(1), [5], [()], [None], None),
                      (3, np.zeros(2, np.int64), None, None, None, None, None)):
            with self.subTest(state=state):
                with self.assertRaisesRegex(ValueError, "not the state of an evalcalc.Batch"):
                    evalcalc._evalcalc._batch(state)

    def test_bad_batches_are_refused(self):
        evaluator = evalcalc.Evaluator()
        for bad, error in (([1, "2"], TypeError), (["1", b"2"], TypeError), ("1+1", TypeError),
                           (pd.Series(["1", pd.NaT]), TypeError), (5, TypeError)):
            with self.subTest(bad=bad):
                with self.assertRaises(error):
                    evaluator.evaluate_many(bad)
        with self.assertRaises(ValueError):
            evaluator.evaluate_many(["1"], threads=0)
        with self.assertRaises(TypeError):
            evaluator.evaluate_many(["1"], 2)  # threads is keyword-only
        self.assertEqual(len(evaluator.evaluate_many([])), 0)
        # Every row is checked before any is evaluated: a bad last row leaves
        # the evaluator's random sequence where it was.
        with self.assertRaises(UnicodeEncodeError):
            evaluator.evaluate_many(["RND(0)"] * 3000 + ["\ud800"])
        self.assertEqual(evaluator.evaluate("RND(0)"), evalcalc.Evaluator().evaluate("RND(0)"))
        self.assertEqual(list(evaluator.evaluate_many(x for x in ["1", "2)"]).codes), [0, 8])



# Long rows: a batch of them stays inside the engine while the main thread
# exits or forks.
LONG = "(" * 200 + "1+2" + ")" * 200


def run_python(script, timeout=60):
    """Runs script in a fresh interpreter with this package; a hang fails."""
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=timeout)


class ProcessTest(unittest.TestCase):
    """What a whole interpreter does around the engine: first batches at once,
    exits and forks while another thread is inside it."""

    def test_first_batches_of_two_threads_at_once_finish(self):
        # NumPy not imported before: the package's first columns made in two
        # threads at the same moment.
        for threads in (1, 2):
            with self.subTest(threads=threads):
                done = run_python(f"""
import threading, evalcalc
evaluators = [evalcalc.Evaluator(), evalcalc.Evaluator()]
start = threading.Barrier(2)
def batch(evaluator):
    start.wait()
    evaluator.evaluate_many(["1+2"] * 1000, threads={threads})
workers = [threading.Thread(target=batch, args=(e,)) for e in evaluators]
for worker in workers: worker.start()
for worker in workers: worker.join()
print("done")
""")
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "done\n", ""))

    def test_exit_while_a_daemon_thread_is_inside_the_engine(self):
        calls = {"one-thread batch": "evaluator.evaluate_many(texts)",
                 "two-thread batch": "evaluator.evaluate_many(texts, threads=2)",
                 "long evaluate": "evaluator.evaluate(texts[0] * 50)"}
        for name, call in calls.items():
            for pause in (0.05, 0.3):
                with self.subTest(call=name, pause=pause):
                    done = run_python(f"""
import threading, time, evalcalc
evaluator = evalcalc.Evaluator()
texts = [{LONG!r}] * 20000
def work():
    while True:
        {call}
threading.Thread(target=work, daemon=True).start()
time.sleep({pause})
""")
                    self.assertEqual((done.returncode, done.stderr), (0, ""))

    def test_a_child_forked_during_a_batch_starts_afresh(self):
        done = run_python(f"""
import os, threading, time, evalcalc
evaluator = evalcalc.Evaluator("second", ",")
evaluator.evaluate("RND(0)")
threading.Thread(target=evaluator.evaluate_many, args=([{LONG!r}] * 200000,),
                 daemon=True).start()
time.sleep(0.2)
reading, writing = os.pipe()
child = os.fork()
if child == 0:
    answers = [evaluator.evaluate(t).text for t in ("1/3", "RND(0)")]
    os.write(writing, repr(answers).encode())
    os._exit(0)
os.close(writing)
print(os.read(reading, 1000).decode())
os.waitpid(child, 0)
fresh = evalcalc.Evaluator("second", ",")
print([fresh.evaluate(t).text for t in ("1/3", "RND(0)")])
""")
        self.assertEqual(done.returncode, 0, done.stderr)
        child, fresh = done.stdout.splitlines()
        # The same build and separator, and the random sequence from its start.
        self.assertEqual(child, fresh)


class NamesTest(unittest.TestCase):
    def test_names_are_the_engines(self):
        names = evalcalc.builtin_names()
        self.assertEqual(len(names), 43)
        self.assertEqual(len(set(names)), 43)
        self.assertEqual((names[0], names[-1]), ("ABS", "ZERO"))
        # Each is a name the engine knows (code 0, a number or a maths
        # report), and a name beside them is not.
        evaluator = evalcalc.Evaluator()
        for name in names:
            with self.subTest(name=name):
                self.assertTrue(name.isalpha() and name.isupper())
                self.assertNotEqual(evaluator.evaluate(name + "(1)").code, Code.SYNTAX)
        for unknown in ("SQRT", "LN", "PIE", "ABSS"):
            with self.subTest(unknown=unknown):
                self.assertEqual(evaluator.evaluate(unknown + "(1)").code, Code.SYNTAX)
        # A new list at each call: what a caller does to one stays there.
        names.clear()
        self.assertEqual(len(evalcalc.builtin_names()), 43)

    def test_descriptions_follow_the_names(self):
        descriptions = evalcalc.builtin_descriptions()
        self.assertEqual([d.name for d in descriptions], sorted(evalcalc.builtin_names()))
        rows = [  # name, argument, meaning, example, its answer in the first build
            ("SQR", "x", "square root of x", "SQR(2)", "1.4142135623731"),
            ("PI", "ignored", "pi to 15 digits", "PI(0)", "3.14159265358979"),
            ("FIX", "x", "whole part of x, toward zero", "FIX(-2.5)", "-2"),
            ("HARCCOTAN", "x", "inverse hyperbolic cotangent of x", "HARCCOTAN(2)", "0.549306144334055"),
        ]
        by_name = {d.name: d for d in descriptions}
        for name, argument, meaning, example, answer in rows:
            with self.subTest(name=name):
                described = by_name[name]
                self.assertIsInstance(described, evalcalc.BuiltinDescription)
                self.assertEqual(tuple(described), (name, argument, meaning, example))
                self.assertEqual(evalcalc.Evaluator().evaluate(example).text, answer)
        for described in descriptions:
            with self.subTest(name=described.name):
                self.assertIn(described.argument, ("x", "ignored"))
                self.assertTrue(described.meaning)
                self.assertTrue(described.example.startswith(described.name + "("))
                self.assertEqual(evalcalc.Evaluator().evaluate(described.example).code, Code.NONE)
        self.assertEqual(pickle.loads(pickle.dumps(descriptions)), descriptions)

    @unittest.skipUnless(os.environ.get("EVALCALC_CLI"), "EVALCALC_CLI names no eval-cli")
    def test_descriptions_are_eval_clis_list(self):
        listed = subprocess.run([os.environ["EVALCALC_CLI"], "--list-names", "--table"],
                                capture_output=True, text=True, check=True).stdout.splitlines()
        self.assertEqual([tuple(row.split("\t")[:4]) for row in listed],
                         [tuple(d) for d in evalcalc.builtin_descriptions()])


if __name__ == "__main__":
    unittest.main()
