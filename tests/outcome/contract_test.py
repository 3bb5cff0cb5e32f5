"""Holds every face of the engine to one outcome contract (docs/outcome.md).

Each face answers the cases of cases.txt in its own idiom: the C and C++
interfaces (through small programs), Python, JavaScript (through node) and
eval-cli's --json and --table. Every answer is read back into the
contract's terms (code, its name and description, shown text, value or
none, whether it is a number, boxes with their kinds, fault message) and
must equal the case's row; the faces' own rules (a C value that is no
number is NaN, a JavaScript one null, ...) are checked on the way.

    contract_test.py --c C_FACE --cpp CPP_FACE --cli EVAL_CLI [--web DIR] [--table]

Python answers through the evalcalc on PYTHONPATH. --table prints the
contract table of docs/outcome.md from the answers.
"""
import argparse
import json
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CODES_FILE = os.path.join(HERE, "..", "support", "codes.txt")


def read_cases():
    cases = []
    with open(os.path.join(HERE, "cases.txt"), encoding="utf-8") as source:
        for line in source:
            if line.startswith("#"):
                continue
            (build, mode, decimal, expression, code, text, value, ok, boxes,
             fault) = line.rstrip("\n").split("\t")
            want = {
                "code": int(code),
                "text": text,
                "value": None if value == "-" else value if value in ("nan", "inf", "-inf") else float(value),
                "ok": ok == "true",
                "boxes": [box.split(":", 1) for box in boxes.split("|")] if boxes else [],
                "fault": fault or None,
            }
            cases.append(((build, mode, decimal, expression), want))
    return cases


def read_codes():
    codes = {}
    with open(CODES_FILE, encoding="utf-8") as source:
        for line in source:
            if not line.startswith("#"):
                number, name, description, _ = line.rstrip("\n").split("\t")
                codes[int(number)] = (name, description)
    return codes


def case_lines(cases):
    return "".join("\t".join(case) + "\n" for case, _ in cases)


def run_program(command, cases):
    done = subprocess.run(command, input=case_lines(cases), capture_output=True, text=True,
                          timeout=300, check=True)
    return [json.loads(line) for line in done.stdout.splitlines()]


def python_face(cases):
    import evalcalc
    answers = []
    for (build, mode, decimal, expression), _ in cases:
        outcome = evalcalc.Evaluator(build, decimal).evaluate(expression, silent=mode == "silent")
        broken = []
        if (outcome.value is None) == outcome.ok:
            broken.append("the value is None exactly when the outcome is no number")
        value = outcome.value
        if value is not None and not math.isfinite(value):
            value = "nan" if math.isnan(value) else "inf" if value > 0 else "-inf"
        # The function form answers the number, or raises with the outcome.
        try:
            number = evalcalc.evaluate(expression, build, decimal)
            if not outcome.ok or (number != outcome.value and not math.isnan(number)):
                broken.append(f"evaluate() answered {number!r}")
        except evalcalc.EvaluationError as error:
            # Its text is what the window shows of the line: the error text,
            # or the fault's message; its words name it, or the code. An
            # escaped fault is a fault to a caller, whose code says so.
            shown = outcome.fault_message if outcome.fault_escaped else outcome.text
            words = shown or outcome.code.description
            code = evalcalc.Code.FAULT if outcome.fault_escaped else outcome.code
            if outcome.ok or error.code != code or error.text != shown:
                broken.append(f"evaluate() raised {error!r}")
            elif words not in str(error):
                broken.append(f"evaluate()'s {str(error)!r} does not name {words!r}")
        answers.append({
            "code": int(outcome.code), "name": outcome.code.name,
            "description": outcome.code.description, "text": outcome.text, "value": value,
            "raw": repr(outcome.value), "ok": outcome.ok,
            "boxes": [[box.kind, box.text] for box in outcome.boxes],
            "fault": outcome.fault_message if outcome.fault_escaped else None,
            "broken": broken,
        })
    return answers


def cli_face(cli, cases, form):
    """eval-cli evaluates silently: a showing case has no answer here."""
    answers = [None] * len(cases)
    groups = {}
    for i, ((build, mode, decimal, _), _) in enumerate(cases):
        if mode == "silent":
            groups.setdefault((build, decimal), []).append(i)
    for (build, decimal), rows in groups.items():
        command = [cli, form, "--decimal=" + decimal] + (["--second-build"] if build == "second" else [])
        text = "".join(cases[i][0][3] + "\n" for i in rows)
        done = subprocess.run(command, input=text, capture_output=True, text=True, timeout=60)
        for i, line in zip(rows, done.stdout.splitlines()):
            answers[i] = read_json(line) if form == "--json" else read_table(line)
    return answers


def read_json(line):
    answer = json.loads(line)
    broken = []
    value = answer["value"]
    # JSON has no NaN nor infinity: a number beyond it is null, its text tells.
    if answer["ok"] and value is None:
        value = {"NAN": "nan", "INF": "inf", "-INF": "-inf"}.get(answer["text"])
        if value is None:
            broken.append("a finite number's value is null")
    elif not answer["ok"] and value is not None:
        broken.append("the value of an outcome that is no number is not null")
    return {"code": answer["code"], "text": answer["text"], "value": value,
            "raw": json.dumps(answer["value"]), "ok": answer["ok"],
            "boxes": [["runtime_error", box] for box in answer["boxes"]],
            "fault": answer["fault"], "broken": broken}


def read_table(line):
    code, text, boxes, fault = line.split("\t")
    ok = code == "0" and fault == ""
    return {"code": int(code), "text": text, "ok": ok,
            "boxes": [["runtime_error", box] for box in boxes.split("|")] if boxes else [],
            "fault": fault or None, "raw": text, "broken": []}


def same_value(got, want):
    if isinstance(got, float) and isinstance(want, float):
        return got == want
    return got == want


def compare(face, answers, cases, codes):
    failures = []
    for answer, ((build, mode, decimal, expression), want) in zip(answers, cases):
        if answer is None:
            continue
        where = f"{face}: {build} build, {mode}, {decimal!r}, {expression!r}"
        for rule in answer.get("broken", []):
            failures.append(f"{where}: {rule}")
        for field, wanted in want.items():
            if field in answer and not same_value(answer[field], wanted):
                failures.append(f"{where}: {field} is {answer[field]!r}, not {wanted!r}")
        if "name" in answer and (answer["name"], answer["description"]) != codes.get(want["code"]):
            failures.append(f"{where}: code {want['code']} is {answer['name']!r}, "
                            f"{answer['description']!r}, not {codes.get(want['code'])}")
    return failures


# The contract table's rows: a case (build, expression) and what to show of
# each face's answer to it.
TABLE_ROWS = [
    ("value of NAN", ("first", "(-2)^0.5"), lambda a: a["raw"]),
    ("value of an error", ("first", "2)"), lambda a: a["raw"]),
    ("is it a number (NAN; an error)", None, None),
    ("box kind of a maths report", ("first", "(-2)^0.5"), lambda a: a["boxes"][0][0]),
    ("code 16: code, words", ("first", "1/0"), lambda a: f"{a['code']}, {a.get('description') or '-'}"),
    ("escaped fault: code, fault", ("first", "10^308+10^308"), lambda a: f"{a['code']}, {a['fault']}"),
]


def print_table(faces, cases):
    index = {(case[0], case[3]): i for i, (case, _) in enumerate(cases) if case[1] == "silent"}
    print("| case | " + " | ".join(faces) + " |")
    print("|---" * (len(faces) + 1) + "|")
    for label, key, show in TABLE_ROWS:
        cells = []
        for answers in faces.values():
            if key is None:
                nan, error = answers[index[("first", "(-2)^0.5")]], answers[index[("first", "2)")]]
                cells.append(f"{nan['ok']}; {error['ok']}")
            else:
                cells.append(str(show(answers[index[key]])))
        print(f"| {label} | " + " | ".join(cells) + " |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--c", required=True)
    parser.add_argument("--cpp", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--web", help="the npm package's folder (with dist/ built)")
    parser.add_argument("--node", default="node")
    parser.add_argument("--table", action="store_true")
    options = parser.parse_args()
    cases = read_cases()
    codes = read_codes()
    faces = {
        "C": run_program([options.c], cases),
        "C++": run_program([options.cpp], cases),
        "Python": python_face(cases),
    }
    if options.web:
        faces["JavaScript"] = run_program([options.node, os.path.join(HERE, "js_face.mjs"), options.web], cases)
    faces["eval-cli --json"] = cli_face(options.cli, cases, "--json")
    faces["eval-cli --table"] = cli_face(options.cli, cases, "--table")
    failures = []
    for face, answers in faces.items():
        if len(answers) != len(cases):
            failures.append(f"{face}: {len(answers)} answers for {len(cases)} cases")
        failures += compare(face, answers, cases, codes)
    if options.table:
        print_table(faces, cases)
    for failure in failures:
        print("FAIL", failure)
    answered = {face: sum(answer is not None for answer in answers) for face, answers in faces.items()}
    print(f"{len(cases)} cases; answered: " + ", ".join(f"{face} {n}" for face, n in answered.items()))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
