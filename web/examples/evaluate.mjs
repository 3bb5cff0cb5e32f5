// Evaluates each argument as the evaluator window would and prints one line
// per argument, as eval-cli --table does: the code, what the result field
// shows, the boxes raised and the escaped fault's message (empty for none).
//
//   node evaluate.mjs [--second] [--decimal=,] EXPRESSION ...
import { createEvaluator } from "evalcalc";

const args = process.argv.slice(2);
const options = { build: "first", decimal: "." };
const expressions = [];
for (const arg of args) {
  if (arg === "--second") options.build = "second";
  else if (arg.startsWith("--decimal=")) options.decimal = arg.slice("--decimal=".length);
  else expressions.push(arg);
}
const evaluator = await createEvaluator(options);
for (const expression of expressions) {
  const { code, text, boxes, fault } = evaluator.evaluate(expression);
  console.log([code, text, boxes.map((box) => box.text).join("|"), fault ?? ""].join("\t"));
}
