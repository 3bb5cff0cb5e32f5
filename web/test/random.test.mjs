// Random work on the package from several worker threads (random-worker.mjs),
// each loading it for itself: evaluators of both builds and several
// separators, asked in turn single texts and batches. Every answer is then held against a fresh
// evaluator with the same settings, on this thread's own module, asked the
// same texts one evaluate() at a time.
//
// RND draws from each evaluator's own sequence, which nothing seeds, so a
// fresh evaluator asked the same texts in the same order draws the same
// numbers; the clock's built-ins (TIMER, YEAR, ...) would not answer the
// same a moment later and are left out.
//
//   EVALCALC_WEB_RANDOM_SECONDS  how long the workers draw work (default 3)
//   EVALCALC_WEB_RANDOM_WORKERS  how many workers (default 2)
//   EVALCALC_WEB_RANDOM_SEED     the run's seed (default: drawn, and printed)
import { test } from "node:test";
import assert from "node:assert/strict";
import { Worker } from "node:worker_threads";
import { createEvaluator } from "../index.js";

test("batches and single calls from several workers answer as single calls on a fresh evaluator", async (t) => {
  const seconds = Number(process.env.EVALCALC_WEB_RANDOM_SECONDS ?? 3);
  const workers = Number(process.env.EVALCALC_WEB_RANDOM_WORKERS ?? 2);
  const seed = Number(process.env.EVALCALC_WEB_RANDOM_SEED ?? Math.floor(Math.random() * 2 ** 32));
  assert.ok(seconds > 0 && Number.isInteger(workers) && workers > 0 && Number.isInteger(seed),
            "EVALCALC_WEB_RANDOM_SECONDS, _WORKERS and _SEED must be numbers");
  const counts = { expressions: 0, batches: 0, singles: 0, evaluators: 0, workers, mismatches: 0, codes: {} };
  const settingsSeen = new Set();
  const mismatches = [];
  const check = async ({ settings, texts, outcomes }) => {
    settingsSeen.add(`${settings.build} ${settings.decimal}`);
    ++counts.evaluators;
    counts.expressions += texts.length;
    const fresh = await createEvaluator(settings);
    const want = texts.map((text) => fresh.evaluate(text));
    fresh.dispose();
    for (const outcome of want) counts.codes[outcome.code] = (counts.codes[outcome.code] ?? 0) + 1;
    if (outcomes.length !== want.length) {
      ++counts.mismatches;
      mismatches.push({ settings, rows: outcomes.at(-1), texts: texts.length });
      return;
    }
    for (let i = 0; i < texts.length; ++i) {
      try {
        assert.deepEqual(outcomes[i], want[i]);
      } catch {
        ++counts.mismatches;
        if (mismatches.length < 10) {
          mismatches.push({ settings, row: i, text: texts[i], got: outcomes[i], want: want[i] });
        }
      }
    }
  };
  const started = [];
  const runs = Array.from({ length: workers }, (_, index) => new Promise((resolve, reject) => {
    const worker = new Worker(new URL("random-worker.mjs", import.meta.url),
                              { workerData: { evalcalcRandom: true, seed: (seed + index * 0x9e3779b9) >>> 0, seconds, index } });
    started.push(worker);
    // One log at a time, in the order sent.
    let checking = Promise.resolve();
    worker.on("message", (message) => {
      if (message.done) {
        counts.batches += message.batches;
        counts.singles += message.singles;
        checking.then(() => resolve(), reject);
        return;
      }
      checking = checking.then(() => check(message)).then(() => worker.postMessage("checked"));
    });
    worker.on("error", reject);
    worker.on("exit", (code) => { if (code !== 0) reject(new Error(`worker ${index} exited with ${code}`)); });
  }));
  // A failed check leaves its worker waiting for an answer.
  await Promise.all(runs).finally(() => Promise.all(started.map((worker) => worker.terminate())));
  t.diagnostic(`seed ${seed}: ${JSON.stringify(counts)}; settings ${[...settingsSeen].join(" | ")}`);
  assert.deepEqual(mismatches, [], `seed ${seed} (EVALCALC_WEB_RANDOM_SEED repeats it)`);
  assert.equal(counts.mismatches, 0);
  // A run too short to have mixed anything proves nothing.
  assert.ok(counts.batches > 0 && counts.singles > 0 && counts.expressions >= 1000, JSON.stringify(counts));
  assert.ok(settingsSeen.size >= 2, [...settingsSeen].join(" | "));
});
