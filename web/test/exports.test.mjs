// Everything the package hands its users is named in docs/web.md and
// declared in index.d.ts: the module's exports, an evaluator's members and
// the fields of what they answer, all read from the package at run time,
// so that nothing new goes out undocumented. The unions of index.d.ts
// hold the library's codes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import * as evalcalc from "../index.js";

const docs = readFileSync(new URL("../../docs/web.md", import.meta.url), "utf8");
const types = readFileSync(new URL("../index.d.ts", import.meta.url), "utf8");

// The words of docs/web.md's code, in backticks (which may span lines)
// or in indented blocks.
const documented = new Set();
const code = [...docs.matchAll(/`([^`]+)`/g)].map((found) => found[1])
  .concat(docs.split("\n").filter((line) => line.startsWith("    ")));
for (const text of code) {
  for (const [word] of text.matchAll(/[A-Za-z_$][\w$]*/g)) documented.add(word);
}

function declared(name) {
  return new RegExp(`(^|[\\s(])(readonly\\s+)?${name}\\??(\\(|:|<)|\\b(function|interface|type)\\s+${name}\\b`, "m").test(types);
}

// Where each name comes from, and the names there.
async function exported() {
  const evaluator = await evalcalc.createEvaluator();
  const members = new Set();
  for (let prototype = Object.getPrototypeOf(evaluator); prototype !== Object.prototype;
    prototype = Object.getPrototypeOf(prototype)) {
    for (const name of Object.getOwnPropertyNames(prototype)) if (name !== "constructor") members.add(name);
  }
  for (const name of Object.keys(evaluator)) members.add(name);
  const failed = evaluator.evaluate("sqrt(2)");
  const boxed = evaluator.evaluate("SQR(0-1)");
  const places = [
    ["the module", Object.keys(evalcalc)],
    ["an evaluator", [...members]],
    ["an outcome", Object.keys(failed)],
    ["a hint", Object.keys(failed.hint)],
    ["a box", Object.keys(boxed.boxes[0])],
    ["a batch", Object.keys(evaluator.evaluateMany(["1+1"]))],
    ["a code", Object.keys(evaluator.codes[0])],
    ["a built-in name", Object.keys(evaluator.builtinDescriptions[0])],
  ];
  evaluator.dispose();
  return places;
}

test("every name the package exports, and every field it answers, is in docs/web.md and index.d.ts", async () => {
  const places = await exported();
  let count = 0;
  for (const [place, names] of places) {
    assert.ok(names.length > 0, `${place} has names`);
    for (const name of names) {
      assert.ok(documented.has(name), `${place}'s ${name} is not named in docs/web.md`);
      assert.ok(declared(name), `${place}'s ${name} is not declared in index.d.ts`);
      ++count;
    }
  }
  assert.ok(count >= 30, `${count} names`);
});

test("the reading of docs/web.md and index.d.ts finds no name that is not there", () => {
  for (const absent of ["evaluateAll", "hintText", "createContext"]) {
    assert.equal(documented.has(absent), false, absent);
    assert.equal(declared(absent), false, absent);
  }
});

test("the unions of index.d.ts are the library's codes and names", async () => {
  const evaluator = await evalcalc.createEvaluator();
  const union = (pattern) => {
    const found = types.match(pattern);
    assert.ok(found, String(pattern));
    return found[1].split("|").map((member) => member.trim()).sort();
  };
  const codes = evaluator.codes.map((row) => String(row.code)).sort();
  const names = evaluator.codes.map((row) => JSON.stringify(row.name)).sort();
  // The outcome's code and the code table's, which must agree.
  for (const declaration of types.matchAll(/^\s*(?:readonly\s+)?code:\s*([^;]+);/gm)) {
    assert.deepEqual(declaration[1].split("|").map((member) => member.trim()).sort(), codes);
  }
  assert.deepEqual(union(/readonly name:\s*("NONE"[^;]+);/), names);
  const arguments_ = [...new Set(evaluator.builtinDescriptions.map((row) => JSON.stringify(row.argument)))].sort();
  assert.deepEqual(union(/readonly argument:\s*([^;]+);/), arguments_);
  evaluator.dispose();
});
