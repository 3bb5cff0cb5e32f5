// The package's time per expression under node against the native
// eval-cli, and the page's load to its first answer in headless Chromium
// against an empty page. Prints; asserts nothing (speed is not a test).
//
//   node web/bench/bench.mjs --cli build/bin/eval-cli --workloads WL --web DIR [--rounds 5]
//
// WL is a folder of /work/shared/peers/workloads.py (ours-short.txt and
// ours-long.txt are used); DIR a folder of scripts/build-web.sh (its page).
// Each round runs the native program (standard input from the workload's
// file, as bench/peers.sh runs it) and the package one after the other on
// the same lines; the ratio is the median of the rounds' ratios, with the
// lowest and highest, since absolute times on a shared machine vary from
// run to run. Pin it with taskset to compare on one processor.
import { execFileSync, spawnSync } from "node:child_process";
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";
import { createEvaluator } from "../index.js";

const { values: options } = parseArgs({
  options: {
    cli: { type: "string" }, workloads: { type: "string" }, web: { type: "string" },
    rounds: { type: "string", default: "5" }, chromium: { type: "string", default: "/usr/bin/chromium" },
  },
});
if (!options.cli || !options.workloads) {
  console.error("usage: node bench.mjs --cli EVAL_CLI --workloads DIR [--web DIR] [--rounds N]");
  process.exit(2);
}
const rounds = Number(options.rounds);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (ns) => Number(ns) / 1e6;

// eval-cli as bench/peers.sh runs it: standard input from the file itself
// and the answers thrown away. Fed through a pipe from node instead, it was
// up to 2.8x slower, which flattered the package.
function native(file) {
  const input = openSync(file, "r");
  try {
    const started = process.hrtime.bigint();
    const done = spawnSync(options.cli, ["--decimal=."], { stdio: [input, "ignore", "ignore"] });
    const elapsed = process.hrtime.bigint() - started;
    if (done.status !== 0 && done.status !== 1) throw new Error(`eval-cli ended with ${done.status}`);
    return ms(elapsed);
  } finally {
    closeSync(input);
  }
}

// What eval-cli does for each line, in the package: evaluate it and make
// the line --table would print (so that neither side skips its output).
function loop(evaluator, lines) {
  const started = process.hrtime.bigint();
  let bytes = 0;
  for (const line of lines) {
    const outcome = evaluator.evaluate(line);
    bytes += (outcome.fault ?? outcome.text).length;
  }
  return [ms(process.hrtime.bigint() - started), bytes];
}

// A batch with the columns that eval-cli's answers need (the shown text or
// the fault message), or codes and values alone.
function batch(evaluator, lines, columns) {
  const started = process.hrtime.bigint();
  let bytes = 0;
  for (let i = 0; i < lines.length; i += 10000) {
    const answers = evaluator.evaluateMany(lines.slice(i, i + 10000), { columns });
    for (const text of answers.texts ?? []) bytes += text.length;
    bytes += answers.codes.length;
  }
  return [ms(process.hrtime.bigint() - started), bytes];
}

console.log(`rounds: ${rounds}; eval-cli: ${options.cli}; node ${process.version}`);
const spread = (xs) => `${Math.min(...xs).toFixed(2)}-${Math.max(...xs).toFixed(2)}`;
for (const kind of ["short", "long"]) {
  const file = join(options.workloads, `ours-${kind}.txt`);
  const lines = readFileSync(file, "utf8").split("\n").filter((line) => line !== "");
  const ways = {
    loop: (evaluator) => loop(evaluator, lines),
    batch: (evaluator) => batch(evaluator, lines, ["code", "value", "text", "fault"]),
    codes: (evaluator) => batch(evaluator, lines, ["code", "value"]),
  };
  const ratios = { loop: [], batch: [], codes: [] };
  const times = { native: [], loop: [], batch: [], codes: [] };
  for (let round = 0; round < rounds; ++round) {
    const n = native(file);
    times.native.push(n);
    for (const [way, run] of Object.entries(ways)) {
      const [t] = run(await createEvaluator());
      times[way].push(t);
      ratios[way].push(t / n);
    }
  }
  const per = (t) => `${(median(t) * 1e6 / lines.length).toFixed(0)} ns`;
  const shown = (way) => `${per(times[way])} = ${median(ratios[way]).toFixed(2)}x (${spread(ratios[way])})`;
  console.log(`${kind} (${lines.length} lines): eval-cli ${per(times.native)}/expression (whole process, ` +
              `input from the file), evaluate() ${shown("loop")}, evaluateMany() texts ${shown("batch")}, ` +
              `codes and values ${shown("codes")}`);
}

if (options.web) {
  const { default: puppeteer } = await import("puppeteer-core");
  const profile = mkdtempSync(join(tmpdir(), "evalcalc-bench-"));
  const empty = join(profile, "empty.html");
  writeFileSync(empty, "<!doctype html><html lang=en><title>empty</title><p>empty</p></html>");
  const browser = await puppeteer.launch({
    executablePath: options.chromium, headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", `--user-data-dir=${profile}/profile`],
  });
  const pageUrl = pathToFileURL(join(options.web, "page", "index.html")).href;
  const times = { empty: [], page: [] };
  for (let round = 0; round < Math.max(rounds, 10); ++round) {
    for (const which of ["empty", "page"]) {
      const context = await browser.createBrowserContext();
      const tab = await context.newPage();
      const started = process.hrtime.bigint();
      if (which === "empty") {
        await tab.goto(pathToFileURL(empty).href, { waitUntil: "load" });
      } else {
        await tab.goto(pageUrl, { waitUntil: "domcontentloaded" });
        // First answer: the evaluator is ready and one expression is answered.
        await tab.waitForSelector("html[data-ready]");
        await tab.$eval("#expression", (field) => { field.value = "1+1"; });
        await tab.click("#evaluate");
        await tab.waitForFunction(() => document.getElementById("result").textContent === "2");
      }
      times[which].push(ms(process.hrtime.bigint() - started));
      await context.close();
    }
  }
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
  console.log(`page load to first answer: ${median(times.page).toFixed(0)} ms; ` +
              `empty page: ${median(times.empty).toFixed(0)} ms (medians of ${times.page.length})`);
}
