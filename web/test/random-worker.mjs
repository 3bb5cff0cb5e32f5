// The worker of random.test.mjs: loads the package for itself and asks
// evaluators random texts, singly and in batches, until its time is up,
// sending each evaluator's texts and answers to the main thread to be
// checked. Run as a test file on its own, it does nothing.
import { readFileSync } from "node:fs";
import { isMainThread, parentPort, workerData } from "node:worker_threads";
import { createEvaluator } from "../index.js";
import { EXPRESSIONS, outcomeOf } from "./answers.mjs";

const SEPARATORS = [".", ",", "'", "\u066b", "\u00b7", "\u2396"];
const BUILDS = ["first", "second"];

// mulberry32: small, and the same numbers in every thread for a seed.
function generator(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
  const below = (n) => Math.floor(next() * n);
  const pick = (items) => items[below(items.length)];
  return { next, below, pick };
}

// The built-ins that read the clock, from the engine's table.
function clockNames() {
  const source = readFileSync(new URL("../../engine/Builtins.cpp", import.meta.url), "utf8");
  return new Set([...source.matchAll(/\{"([A-Z]+)",[^}]*Clock\(m\)/g)].map((found) => found[1]));
}

// Texts of every kind the engine reads: numbers written with either
// separator, the built-ins, brackets that do and do not match, signs in
// rows, letters and characters beyond Latin-1, and long rows now and then.
function expressions(random, names, decimal) {
  const separators = [".", ",", decimal];
  // Mostly texts the engine answers with a number, some with each error.
  const number = () => {
    const whole = String(random.below(10) < 2 ? random.below(10 ** 9) : random.below(100));
    switch (random.below(40)) {
      case 0: return `${random.pick(separators)}${random.below(100)}`;
      case 1: return `${whole}E${random.pick(["-", "+"])}${random.below(30)}`;
      case 2: case 3: case 4: return `${whole}E${random.below(random.below(4) === 0 ? 400 : 20)}`;
      default:
        return random.below(3) === 0 ? `${whole}${random.pick(separators)}${random.below(1000)}` : whole;
    }
  };
  const term = (depth) => {
    const roll = random.below(depth > 2 ? 60 : 100);
    if (roll < 60) return number();
    if (roll < 85) return `${random.pick(names)}(${expression(depth + 1)})`;
    if (roll < 97) return `(${expression(depth + 1)})`;
    if (roll < 99) return random.pick(["-", "+", "--"]) + term(depth + 1);
    return random.pick(names);
  };
  const expression = (depth) => {
    let text = term(depth);
    for (let n = random.below(depth > 1 ? 2 : 4); n > 0; --n) {
      text += random.pick(["+", "-", "*", "/", "^", "+", "*", "-"]) + term(depth);
    }
    return text;
  };
  const table = EXPRESSIONS;
  const noise = ["", " ", "(", ")", "((", "..", ",,", "abc", "\u00e4", "\u20ac", "\u{1F600}", "\ud800", "\u0000", "E", "2)"];
  return () => {
    const roll = random.below(100);
    if (roll < 3) return random.pick(noise);
    if (roll < 8) return random.pick(table);
    // Long rows, and now and then one of up to 2 ** 17 terms (a megabyte),
    // which grows the engine's memory under the other evaluators' feet.
    if (roll < 5) {
      const terms = roll < 4 ? 50 + random.below(400) : Math.floor(2 ** (random.next() * 17));
      return Array.from({ length: terms }, () => term(3)).join(random.pick(["+", "*", "-"]));
    }
    let text = expression(0);
    if (roll < 15) {
      const at = random.below(text.length + 1);
      text = text.slice(0, at) + random.pick(noise) + text.slice(at);
    }
    if (roll < 20) text = ` ${text.replaceAll("+", " + ")} `;
    return text;
  };
}


// A batch's rows in one of the forms evaluateMany takes.
function asIterable(random, rows) {
  switch (random.below(4)) {
    case 0: return new Set(rows).size === rows.length ? new Set(rows) : rows;
    case 1: return (function* () { yield* rows; })();
    default: return rows;
  }
}

export async function work({ seed, seconds, index }) {
  const random = generator(seed);
  const skip = clockNames();
  const probe = await createEvaluator();
  const names = probe.names.filter((name) => !skip.has(name));
  probe.dispose();
  const deadline = Date.now() + seconds * 1000;
  // Logs sent and not yet checked: the main thread checks them one by one,
  // and a worker that runs ahead would only fill the memory.
  let unchecked = 0;
  let wake = null;
  parentPort.on("message", () => {
    --unchecked;
    if (wake !== null) wake();
  });
  const open = async () => {
    const settings = { build: random.pick(BUILDS), decimal: random.pick(SEPARATORS) };
    return { settings, evaluator: await createEvaluator(settings), next: expressions(random, names, settings.decimal),
             texts: [], outcomes: [], retireAfter: 200 + random.below(5000) };
  };
  const send = async (slot) => {
    slot.evaluator.dispose();
    ++unchecked;
    parentPort.postMessage({ settings: slot.settings, texts: slot.texts, outcomes: slot.outcomes, worker: index });
    while (unchecked > 2) await new Promise((resolve) => { wake = resolve; });
  };
  const slots = [];
  for (let n = 1 + random.below(4); n > 0; --n) slots.push(await open());
  let batches = 0;
  let singles = 0;
  while (Date.now() < deadline) {
    const at = random.below(slots.length);
    const slot = slots[at];
    if (random.below(2) === 0) {
      const text = slot.next();
      slot.texts.push(text);
      slot.outcomes.push(slot.evaluator.evaluate(text));
      ++singles;
    } else {
      // Mostly short batches; now and then one up to 2 ** 14 rows.
      const size = random.below(20) === 0 ? Math.floor(2 ** (random.next() * 14)) : random.below(60);
      const rows = Array.from({ length: size }, slot.next);
      const columns = slot.evaluator.evaluateMany(asIterable(random, rows));
      for (let i = 0; i < rows.length; ++i) {
        slot.texts.push(rows[i]);
        slot.outcomes.push(outcomeOf(columns, i));
      }
      if (columns.codes.length !== rows.length) slot.outcomes.push({ rows: columns.codes.length });
      ++batches;
    }
    if (slot.texts.length >= slot.retireAfter) {
      await send(slot);
      slots[at] = await open();
    }
  }
  for (const slot of slots) await send(slot);
  while (unchecked > 0) await new Promise((resolve) => { wake = resolve; });
  parentPort.postMessage({ done: true, batches, singles, worker: index });
  parentPort.unref();
}

if (!isMainThread && workerData?.evalcalcRandom) {
  await work(workerData);
}
