// The outcome contract as a JavaScript caller meets it: answers each case
// of standard input (build, mode, decimal separator and expression,
// separated by tabs) with one JSON object a line in the contract's own
// terms, through the npm package whose folder is the first argument. The
// package evaluates silently only: a showing case answers null.
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
import path from "node:path";

const { createEvaluator } = await import(pathToFileURL(path.join(process.argv[2], "index.js")).href);
const number = (value) => (Number.isNaN(value) ? "nan" : value === Infinity ? "inf" : value === -Infinity ? "-inf" : value);

for (const line of readFileSync(0, "utf8").split("\n").slice(0, -1)) {
  const [build, mode, decimal, expression] = line.split("\t");
  if (mode !== "silent") {
    console.log("null");
    continue;
  }
  const evaluator = await createEvaluator({ build, decimal });
  const outcome = evaluator.evaluate(expression);
  const description = evaluator.codes.find((row) => row.code === outcome.code);
  const broken = [];
  if (!outcome.ok && outcome.value !== null) broken.push("the value of an outcome that is no number is not null");
  if (outcome.ok && typeof outcome.value !== "number") broken.push("the value of a number is not a number");
  console.log(JSON.stringify({
    code: outcome.code,
    name: description?.name ?? "",
    description: description?.description ?? "",
    text: outcome.text,
    value: outcome.ok ? number(outcome.value) : null,
    raw: String(outcome.value),
    ok: outcome.ok,
    boxes: outcome.boxes.map((box) => [box.kind, box.text]),
    fault: outcome.fault,
    broken,
  }));
  evaluator.dispose();
}
