// The package against the native eval-cli, and its refusal of bad arguments.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { execFileSync, spawnSync } from "node:child_process";
import { createEvaluator } from "../index.js";
import { COMBINATIONS, EXPRESSIONS, nativeAnswers, outcomeOf, row, evalCli } from "./answers.mjs";


for (const combination of COMBINATIONS) {
  const label = `${combination.build} build, separator "${combination.decimal}"`;

  test(`evaluate answers as eval-cli --table: ${label}`, async () => {
    const want = nativeAnswers(combination);
    const evaluator = await createEvaluator(combination);
    EXPRESSIONS.forEach((expression, i) => {
      const outcome = evaluator.evaluate(expression);
      assert.deepEqual(row(outcome), want[i], `expression ${JSON.stringify(expression)}`);
      // The value is the number shown, and null whenever no number is.
      assert.equal(outcome.ok, outcome.code === 0 && outcome.fault === null, `ok of ${expression}`);
      if (!outcome.ok) {
        assert.equal(outcome.value, null, `value of ${expression}`);
      } else if (outcome.text === "NAN") {
        assert.ok(Number.isNaN(outcome.value), `value of ${expression} is ${outcome.value}`);
      } else {
        assert.equal(evaluator.formatNumber(outcome.value), outcome.text, `value of ${expression}`);
      }
    });
  });

  test(`evaluateMany answers as a loop of evaluate: ${label}`, async () => {
    const one = await createEvaluator(combination);
    const many = await createEvaluator(combination);
    const columns = many.evaluateMany(EXPRESSIONS);
    assert.ok(columns.codes instanceof Int32Array && columns.values instanceof Float64Array);
    assert.equal(columns.codes.length, EXPRESSIONS.length);
    EXPRESSIONS.forEach((expression, i) => {
      assert.deepEqual(outcomeOf(columns, i), one.evaluate(expression), `row ${i}: ${JSON.stringify(expression)}`);
    });
  });
}

// Each choice of columns holds exactly those of the whole batch, row for row.
const COLUMN_CHOICES = [
  { columns: ["code", "value"], keys: ["codes", "values"] },
  { columns: ["text"], keys: ["texts"] },
  { columns: ["fault", "code"], keys: ["codes", "faults"] },
  { columns: ["boxes"], keys: ["boxes"] },
  { columns: ["hint", "value"], keys: ["values", "hints"] },
  { columns: [], keys: [] },
];
for (const choice of COLUMN_CHOICES) {
  test(`evaluateMany with columns ${JSON.stringify(choice.columns)} holds the whole batch's`, async () => {
    const whole = (await createEvaluator({ build: "second" })).evaluateMany(EXPRESSIONS);
    const part = (await createEvaluator({ build: "second" })).evaluateMany(EXPRESSIONS, { columns: choice.columns });
    assert.deepEqual(Object.keys(part), choice.keys);
    for (const key of choice.keys) assert.deepEqual(part[key], whole[key], key);
  });
}

test("evaluators keep their own random sequences", async () => {
  const a = await createEvaluator();
  const b = await createEvaluator();
  const first = a.evaluate("RND(1)").text;
  assert.equal(b.evaluate("RND(1)").text, first);
  assert.notEqual(a.evaluate("RND(1)").text, first);
});

test("names, version and error texts are the engine's", async () => {
  const evaluator = await createEvaluator();
  const source = readFileSync(new URL("../../engine/Builtins.cpp", import.meta.url), "utf8");
  const names = [...source.matchAll(/^\s*\{"([A-Z]+)",/gm)].map((found) => found[1]);
  assert.ok(names.length >= 40);
  assert.deepEqual([...evaluator.names].sort(), [...names].sort());
  const cliVersion = execFileSync(evalCli(), ["--version"], { encoding: "utf8" });
  assert.ok(cliVersion.includes(evaluator.version), `${cliVersion} names ${evaluator.version}`);
  assert.equal(evaluator.errorText(2), "Error: Wrong syntax!");
  // Every code the table makes has the text its outcomes show.
  const seen = new Set();
  for (const expression of EXPRESSIONS) {
    const outcome = evaluator.evaluate(expression);
    if (outcome.fault !== null) continue;
    seen.add(outcome.code);
    assert.equal(evaluator.errorText(outcome.code), outcome.code === 0 ? "" : outcome.text, expression);
  }
  assert.ok(seen.size >= 5, `the table makes the codes ${[...seen]}`);
  // The one code the table does not make.
  assert.equal(evaluator.errorText(1), "Error: Wrong decimal separator placement!");
});

test("formatNumber writes the programs' number text", async () => {
  const evaluator = await createEvaluator({ decimal: "," });
  const cases = [
    [0.5, undefined, "0,5"], [0.5, ".", "0.5"], [1 / 3, "\u00b7", "0\u00b7333333333333333"],
    [1e15, ".", "1E15"], [NaN, ".", "NAN"], [Infinity, ",", "INF"], [-Infinity, ",", "-INF"],
    [0.0001, ".", "0.0001"], [0.00001, ".", "1E-5"],
  ];
  for (const [x, decimal, want] of cases) {
    assert.equal(evaluator.formatNumber(x, decimal), want, `formatNumber(${x}, ${decimal})`);
  }
});

test("bad arguments throw TypeError or RangeError and leave the module working", async () => {
  const evaluator = await createEvaluator();
  const refusals = [
    [() => createEvaluator(null), TypeError],
    [() => createEvaluator("first"), TypeError],
    [() => createEvaluator({ build: 2 }), TypeError],
    [() => createEvaluator({ build: "third" }), RangeError],
    [() => createEvaluator({ decimal: 44 }), TypeError],
    [() => createEvaluator({ decimal: "" }), RangeError],
    [() => createEvaluator({ decimal: ".." }), RangeError],
    [() => createEvaluator({ decimal: "\n" }), RangeError],
    [() => createEvaluator({ decimal: "\ud800" }), RangeError],
    [() => evaluator.evaluate(5), TypeError],
    [() => evaluator.evaluate(), TypeError],
    [() => evaluator.evaluate(new String("1")), TypeError],
    [() => evaluator.evaluateMany("12"), TypeError],
    [() => evaluator.evaluateMany(["1", 2]), TypeError],
    [() => evaluator.evaluateMany(null), TypeError],
    [() => evaluator.evaluateMany(["1"], null), TypeError],
    [() => evaluator.evaluateMany(["1"], { columns: "code" }), TypeError],
    [() => evaluator.evaluateMany(["1"], { columns: [1] }), TypeError],
    [() => evaluator.evaluateMany(["1"], { columns: ["codes"] }), RangeError],
    [() => evaluator.formatNumber("1"), TypeError],
    [() => evaluator.formatNumber(1, ""), RangeError],
    [() => evaluator.formatNumber(1, "ab"), RangeError],
    [() => evaluator.errorText("2"), TypeError],
    [() => evaluator.errorText(2n), TypeError],
    [() => evaluator.errorText(), TypeError],
    ...[2 ** 32 + 2, 2 ** 32 + 1, 2 ** 32, -1, 3, 32, 256, 1.5, 2 ** 53, NaN, Infinity].map(
      (code) => [() => evaluator.errorText(code), RangeError]),
  ];
  for (const [call, kind] of refusals) {
    await assert.rejects(async () => call(), kind, String(call));
  }
  assert.equal(evaluator.evaluate("1+1").text, "2");
  // Texts the engine reads in its own way, none of which may stop it.
  for (const text of ["\u0000", "\ud800", "\u{1F600}*2", "(".repeat(100000), "9".repeat(5000)]) {
    assert.equal(typeof evaluator.evaluate(text).code, "number", JSON.stringify(text.slice(0, 10)));
  }
  assert.deepEqual(evaluator.evaluateMany(new Set(["2*3"])).texts, ["6"]);
  // A fresh evaluator's first batch empty: its row ends have no area yet.
  for (const rows of [[], new Set()]) {
    assert.deepEqual((await createEvaluator()).evaluateMany(rows).texts, []);
  }
  evaluator.dispose();
  assert.throws(() => evaluator.evaluate("1"), TypeError);
});

test("evaluateMany reads each row once, and an array that grows as it is read harms no other evaluator", async () => {
  // Every read of row 0 adds ten rows: an array longer at each pass over it.
  const growers = {
    "a Proxy": () => {
      const counted = { reads: 0 };
      const rows = new Proxy(["1+1", "2*3"], {
        get(target, key, receiver) {
          if (key === "0") {
            ++counted.reads;
            for (let i = 0; i < 10; ++i) target.push("9");
          }
          return Reflect.get(target, key, receiver);
        },
      });
      return [rows, counted];
    },
    "a getter": () => {
      const counted = { reads: 0 };
      const rows = [undefined, "2*3"];
      Object.defineProperty(rows, 0, {
        get() {
          ++counted.reads;
          for (let i = 0; i < 10; ++i) rows.push("9");
          return "1+1";
        },
      });
      return [rows, counted];
    },
  };
  const probes = ["1/3", "2,5*2", "1.5+1", "SQR(2)"];
  for (const [name, make] of Object.entries(growers)) {
    const batcher = await createEvaluator();
    // A batch as long as the grown one is checked to be leaves an area of
    // that size, and the other evaluators are made after it in memory.
    batcher.evaluateMany(new Array(12).fill("9"));
    const others = [await createEvaluator({ build: "second", decimal: "," }),
                    await createEvaluator({ build: "first", decimal: "," })];
    const before = others.map((other) => probes.map((probe) => other.evaluate(probe).text));
    assert.equal(before[0][0], "0,333333333333333");
    const [rows, counted] = make();
    assert.deepEqual(batcher.evaluateMany(rows).texts, ["2", "6"], name);
    assert.equal(counted.reads, 1, `${name}: row 0 read ${counted.reads} times`);
    others.forEach((other, i) => {
      assert.deepEqual([other.build, other.decimal], [i === 0 ? "second" : "first", ","], name);
      assert.deepEqual(probes.map((probe) => other.evaluate(probe).text), before[i], name);
    });
    assert.equal(batcher.evaluate("1/3").text, "0.333333333333333", name);
  }
});

test("a batch that grows the engine's memory answers as a loop of evaluate", async () => {
  // Beyond what the tests before leave the memory at: the row ends and the
  // texts are written after the areas for them have grown it, twice (the
  // second time for the three bytes "\u00e9" might take).
  const big = new Array(8e6).fill("1").join("+");
  const rows = ["1+1", big, "2\u00e9", "2*3", "RND(1)"];
  const many = await createEvaluator({ decimal: "," });
  const one = await createEvaluator({ decimal: "," });
  const columns = many.evaluateMany(rows);
  rows.forEach((text, i) => assert.deepEqual(outcomeOf(columns, i), one.evaluate(text), `row ${i}`));
});

// A JavaScript string holds at most 2 ** 29 - 24 units, so texts beyond the
// engine's 2 GB come as a batch. Ropes made by repeat() are not flattened
// until written, which these never are.
const quarterGigabyte = "1".repeat(2 ** 28);

// After running out of memory, the evaluator and the others on the module
// answer as fresh ones.
async function assertStillAnswering(evaluator, others, label) {
  const probes = ["1/3", "2,5*2", "SQR(0-1)", "2+"];
  for (const one of [evaluator, ...others]) {
    const fresh = await createEvaluator({ build: one.build, decimal: one.decimal });
    const want = probes.map((probe) => fresh.evaluate(probe));
    assert.deepEqual(probes.map((probe) => one.evaluate(probe)), want, label);
    const columns = one.evaluateMany(probes);
    assert.deepEqual(columns.texts, want.map((outcome) => outcome.text), label);
  }
}

test("a batch the engine's memory cannot hold is a RangeError, and the evaluators go on", async () => {
  const cases = [
    // 2 ** 31 - 1 bytes: asked of the engine, which cannot give them.
    ["the engine refuses", [...new Array(7).fill(quarterGigabyte), "1".repeat(2 ** 28 - 2)]],
    // More than the engine's memory, and more than a 32-bit size: refused
    // before it is asked, as the core would take it modulo 2 ** 32.
    ["refused before", [...new Array(16).fill(quarterGigabyte), "1"]],
  ];
  for (const [label, rows] of cases) {
    const evaluator = await createEvaluator();
    const other = await createEvaluator({ build: "second", decimal: "," });
    evaluator.evaluate("2*3");
    assert.throws(() => evaluator.evaluateMany(rows),
                  (error) => error instanceof RangeError && /out of memory/.test(error.message), label);
    await assertStillAnswering(evaluator, [other], label);
  }
});

// These fill the engine's memory for real, which takes seconds and 2 GB:
// EVALCALC_WEB_LARGE=1 runs them.
test("a text or batch that runs the engine out of memory is a RangeError, and the evaluators go on",
     { skip: process.env.EVALCALC_WEB_LARGE !== "1" && "EVALCALC_WEB_LARGE=1 runs it" }, async () => {
  const cases = [
    // Three bytes for each unit at most, written, then the engine's own
    // Latin-1 copy.
    ["evaluate", (evaluator) => evaluator.evaluate("\u00e9".repeat(4e8))],
    // Rows that fit, but not with the engine's copy of one.
    ["evaluateMany", (evaluator) => evaluator.evaluateMany(new Array(7).fill(quarterGigabyte))],
  ];
  for (const [label, call] of cases) {
    const evaluator = await createEvaluator();
    const other = await createEvaluator({ build: "second", decimal: "," });
    assert.throws(() => call(evaluator),
                  (error) => error instanceof RangeError && /out of memory/.test(error.message), label);
    await assertStillAnswering(evaluator, [other], label);
  }
});

// The tables every face is held to (tests/support/ of the project).
const support = new URL("../../tests/support/", import.meta.url);

test("codes follow the shared table: name, description and message", async () => {
  const evaluator = await createEvaluator();
  const rows = readFileSync(new URL("codes.txt", support), "utf8").split("\n")
    .filter((line) => line && !line.startsWith("#")).map((line) => line.split("\t"));
  assert.deepEqual(evaluator.codes.map(({ code, name, description }) => [code, name, description]),
                   rows.map(([code, name, description]) => [Number(code), name, description]));
  for (const [code, , , message] of rows) {
    assert.equal(evaluator.errorText(Number(code)), message ?? "", code);
  }
  assert.ok(Object.isFrozen(evaluator.codes) && Object.isFrozen(evaluator.codes[0]));
});

test("decimal separators follow the shared table, refused in the library's words", async () => {
  const rule = "a decimal separator is one punctuation mark or symbol (not a letter, digit, "
    + "space, bracket, sign or operator)";
  const lines = readFileSync(new URL("decimal_separators.txt", support), "utf8").split("\n")
    .filter((line) => line.trim() && !line.startsWith("#"));
  assert.ok(lines.length > 30);
  for (const line of lines) {
    const [verdict, code] = line.split(/\s+/);
    const separator = String.fromCodePoint(parseInt(code, 16));
    if (verdict === "allowed") {
      const evaluator = await createEvaluator({ decimal: separator });
      assert.equal(evaluator.evaluate("3/2").text, `1${separator}5`, line);
    } else {
      await assert.rejects(createEvaluator({ decimal: separator }),
                           (error) => error instanceof RangeError && error.message.includes(rule), line);
    }
  }
});

// The library's hints, beside the answers: the same as eval-cli's --json.
test("a failed line carries the library's hint; a number or a fault none", async () => {
  const evaluator = await createEvaluator({ build: "second" });
  const texts = ["sqrt(2)", "2*-3", "1e3", "(1+2", "pi", "1+1", "SQR(-1)", "2)"];
  // eval-cli's status is 1 when a line is not a number: its output is all that counts here.
  const lines = spawnSync(evalCli(), ["--json", "--second-build", "--", ...texts], { encoding: "utf8" })
    .stdout.trim().split("\n");
  const native = lines.map((line) => JSON.parse(line));
  texts.forEach((text, i) => assert.deepEqual(evaluator.evaluate(text).hint, native[i].hint, text));
  assert.deepEqual(evaluator.evaluate("sqrt(2)").hint, { column: 1, text: "write SQR(x) for sqrt(" });
  assert.equal(evaluator.evaluate("SQR(-1)").hint, null);
});
