// What the native eval-cli answers for the test table: the reference every
// web test holds the package and the page against.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

export const COMBINATIONS = [
  { build: "first", decimal: "." },
  { build: "first", decimal: "," },
  { build: "second", decimal: "." },
  { build: "second", decimal: "," },
];

export const EXPRESSIONS = readFileSync(fileURLToPath(new URL("expressions.txt", import.meta.url)), "utf8")
  .split("\n").slice(0, -1);

export function evalCli() {
  const cli = process.env.EVALCALC_CLI;
  if (!cli) throw new Error("EVALCALC_CLI must name the native eval-cli");
  return cli;
}

// One row per expression: the code, the shown text, the boxes' texts joined
// by "|" and the escaped fault's message (empty for none), as --table has them.
export function nativeAnswers({ build, decimal }, expressions = EXPRESSIONS) {
  const args = ["--table", `--decimal=${decimal}`];
  if (build === "second") args.push("--second-build");
  let out;
  try {
    out = execFileSync(evalCli(), args, { input: expressions.join("\n") + "\n", encoding: "utf8" });
  } catch (failed) {
    // Exit status 1: some expression failed, which the table is made to have.
    if (failed.status !== 1) throw failed;
    out = failed.stdout;
  }
  const lines = out.split("\n").slice(0, -1);
  if (lines.length !== expressions.length) {
    throw new Error(`eval-cli answered ${lines.length} lines for ${expressions.length} expressions`);
  }
  return lines.map((line) => {
    const [code, text, boxes, fault] = line.split("\t");
    return { code, text, boxes, fault };
  });
}

// The same row from the package's outcome.
// A row of evaluateMany's columns as evaluate() gives it: the values column
// holds NaN where the row answered no number, which evaluate() calls null.
export function outcomeOf(columns, i) {
  const ok = columns.codes[i] === 0 && columns.faults[i] === null;
  return { code: columns.codes[i], text: columns.texts[i], value: ok ? columns.values[i] : null, ok,
           boxes: columns.boxes[i], fault: columns.faults[i], hint: columns.hints[i] };
}

export function row(outcome) {
  return {
    code: String(outcome.code),
    text: outcome.text,
    boxes: outcome.boxes.map((box) => box.text).join("|"),
    fault: outcome.fault ?? "",
  };
}
