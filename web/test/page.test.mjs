// The page in Debian's headless Chromium, opened from its file: each
// expression of the table typed and entered as a user would, its result
// held against the native eval-cli; the past evaluations recalled by
// keyboard and mouse and kept across a reload with the build and
// separator; the list of built-in names, its filter and its insertion;
// screenshots at phone and desktop sizes (in DIR/screenshots); and
// axe-core's accessibility rules in light and dark.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { COMBINATIONS, EXPRESSIONS, nativeAnswers, evalCli } from "./answers.mjs";
import { launchBrowser, newTab, enter } from "./browser.mjs";

const require = createRequire(import.meta.url);
const dir = process.env.EVALCALC_WEB_DIR;
const pageUrl = dir ? pathToFileURL(join(dir, "page", "index.html")).href : null;
const shots = dir ? join(dir, "screenshots") : null;

let chromium;
before(async () => {
  if (!dir) throw new Error("EVALCALC_WEB_DIR must name the folder of scripts/build-web.sh");
  chromium = await launchBrowser();
});
after(async () => {
  await chromium?.close();
});

async function openPage(viewport, options) {
  const { page, problems } = await newTab(chromium.browser, viewport, options);
  await page.goto(pageUrl, { waitUntil: "load" });
  await ready(page, "first .");
  return { page, problems };
}

// The page has its evaluator for the build and separator, and has listed
// the names with their examples' answers.
async function ready(page, settings) {
  await page.waitForSelector(`html[data-ready="${settings}"]`);
  await page.waitForSelector("#names li");
}

async function choose(page, { build, decimal }) {
  await page.click(`input[name="build"][value="${build}"]`);
  await page.click(`input[name="decimal"][value="${decimal}"]`);
  await page.waitForSelector(`html[data-ready="${build} ${decimal}"]`);
}

for (const combination of COMBINATIONS) {
  test(`typed expressions show what eval-cli answers: ${combination.build} build, "${combination.decimal}"`, async () => {
    const want = nativeAnswers(combination);
    const { page, problems } = await openPage();
    await choose(page, combination);
    for (const [i, expression] of EXPRESSIONS.entries()) {
      const shown = await enter(page, expression);
      // An escaped fault shows its message as the window's error box does.
      const expected = want[i].fault ? `${want[i].fault}.` : want[i].text;
      assert.equal(shown, expected, `expression ${JSON.stringify(expression)}`);
      const boxes = await page.$$eval("#boxes li", (items) => items.map((item) => item.textContent).join("|"));
      assert.equal(boxes, want[i].boxes, `messages of ${JSON.stringify(expression)}`);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test("a newcomer's spelling shows its hint under the result, which stays the window's", async () => {
  const { page } = await openPage();
  const advice = () => page.$eval("#advice", (element) => element.textContent);
  assert.equal(await enter(page, "sqrt(2)"), "Error: Wrong syntax!");
  assert.equal(await advice(), "Hint (column 1): write SQR(x) for sqrt(");
  assert.equal(await enter(page, "SQR(2)"), "1.4142135623731");
  assert.equal(await advice(), "");
});

test("a fault inside a term leaves the result empty and says so under it", async () => {
  const { page } = await openPage();
  const advice = () => page.$eval("#advice", (element) => element.textContent);
  assert.equal(await enter(page, "1/0"), "");
  assert.equal(await advice(), "No number: floating-point fault (code 16).");
  assert.equal(await enter(page, "1/4"), "0.25");
  assert.equal(await advice(), "");
});

test("past evaluations come back with the arrows and a click", async () => {
  const { page } = await openPage();
  for (const expression of ["1+1", "2*3", "2+"]) await enter(page, expression);
  const field = () => page.$eval("#expression", (input) => input.value);
  await page.$eval("#expression", (input) => { input.value = "7"; });
  await page.focus("#expression");
  const walk = [["ArrowUp", "2+"], ["ArrowUp", "2*3"], ["ArrowUp", "1+1"], ["ArrowUp", "1+1"],
                ["ArrowDown", "2*3"], ["ArrowDown", "2+"], ["ArrowDown", "7"]];
  for (const [key, want] of walk) {
    await page.keyboard.press(key);
    assert.equal(await field(), want, `after ${key}`);
  }
  // The list, newest first: a click puts the expression back and the focus in the field.
  const listed = await page.$$eval("#history .expr", (items) => items.map((item) => item.textContent));
  assert.deepEqual(listed, ["2+", "2*3", "1+1"]);
  await page.click("#history li:nth-child(2) button");
  assert.equal(await field(), "2*3");
  assert.equal(await page.evaluate(() => document.activeElement.id), "expression");
  // By keyboard: down through the list, Enter on an entry recalls it.
  await page.focus("#history li:first-child button");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  assert.equal(await field(), "1+1");
  assert.equal(await enter(page, "1+1"), "2");
  // The result is announced: it lies in a live region.
  const live = await page.$eval("#result", (result) => result.closest("[aria-live]")?.getAttribute("aria-live"));
  assert.equal(live, "polite");
  await page.close();
});

// eval-cli's list of the names, a row each: name, argument, meaning,
// example and its answer in the build and separator.
function nativeNames({ build, decimal }) {
  const args = ["--list-names", "--table", `--decimal=${decimal}`];
  if (build === "second") args.push("--second-build");
  return execFileSync(evalCli(), args, { encoding: "utf8" }).trimEnd().split("\n")
    .map((line) => line.split("\t"));
}

function listedNames(page) {
  return page.$$eval("#names li", (items) => items.map((item) => ({
    hidden: item.hidden,
    call: item.querySelector(".call").textContent,
    meaning: item.querySelector(".meaning").textContent,
    example: item.querySelector(".example").textContent,
  })));
}

test("the names are the library's, each example answered as eval-cli answers it in the build and separator", async () => {
  const { page, problems } = await openPage();
  for (const combination of [{ build: "first", decimal: "." }, { build: "second", decimal: "," }]) {
    await choose(page, combination);
    const want = nativeNames(combination);
    const listed = await listedNames(page);
    assert.equal(listed.length, want.length);
    assert.ok(want.length >= 40, `eval-cli lists ${want.length} names`);
    want.forEach(([name, argument, meaning, example, answer], i) => {
      const got = listed[i];
      assert.equal(got.call, `${name}(${argument === "x" ? "x" : "0"})`);
      assert.equal(got.meaning, meaning, name);
      // The clock's names answer the time of the page's own run, and RND
      // the first of the sequence, which eval-cli gives as well.
      const answered = got.example.split(" = ");
      assert.equal(answered[0], example, name);
      if (argument === "x" || ["E", "PI", "RND", "ZERO"].includes(name)) {
        assert.equal(answered[1], answer, `${name}, ${combination.build} build, "${combination.decimal}"`);
      } else {
        assert.match(answered[1], /^[0-9]+([.,][0-9]+)?$/, name);
      }
    });
  }
  // The examples have an evaluator of their own: the user's random
  // sequence begins at its first number still.
  const first = nativeAnswers({ build: "second", decimal: "," }, ["RND(1)"])[0].text;
  assert.equal(await enter(page, "RND(1)"), first);
  assert.deepEqual(problems, []);
  await page.close();
});

test("the filter narrows the names to those whose name or meaning holds it, in any case", async () => {
  const { page } = await openPage();
  const all = (await listedNames(page)).length;
  const cases = [
    ["sqr", ["SQR"]],
    ["  Pi ", ["PI"]],
    ["hyperbolic cos", ["HARCCOS", "HARCCOSEC", "HCOS", "HCOSEC"]],
    ["CURRENT", ["DAY", "HOUR", "MINUTE", "MONTH", "SECOND", "WEEKDAY", "YEAR"]],
    ["1/", ["COSEC", "COTAN", "SEC"]],
    ["qqq", []],
  ];
  for (const [filter, want] of cases) {
    await page.$eval("#name-filter", (input) => { input.value = ""; });
    await page.type("#name-filter", filter);
    const shown = await page.$$eval("#names li:not([hidden])", (items) => items.map((item) => item.dataset.name));
    assert.deepEqual(shown, want, `filter ${JSON.stringify(filter)}`);
    const count = await page.$eval("#names-count", (element) => element.textContent);
    assert.equal(count, want.length === 0 ? `No name matches “${filter.trim()}”.` : `${want.length} of ${all} names.`);
    // Hidden entries are out of sight and out of the keyboard's way.
    const visible = await page.$$eval("#names button", (buttons) => buttons.filter((b) => b.offsetParent !== null).length);
    assert.equal(visible, want.length);
  }
  await page.$eval("#name-filter", (input) => { input.value = ""; });
  await page.type("#name-filter", "x");
  await page.keyboard.press("Backspace");
  assert.equal(await page.$eval("#names-count", (element) => element.textContent), `${all} names.`);
  assert.equal((await page.$$("#names li:not([hidden])")).length, all);
  await page.close();
});

test("choosing a name puts its call where the cursor is, by mouse and keyboard", async () => {
  const { page } = await openPage();
  const field = () => page.$eval("#expression", (input) => input.value);
  const select = (from, to) => page.$eval("#expression", (input, a, b) => input.setSelectionRange(a, b), from, to);
  await page.type("#expression", "2*+1");
  await select(2, 2);
  await page.click('#names li[data-name="SQR"] button');
  assert.equal(await field(), "2*SQR(+1");
  assert.equal(await page.evaluate(() => document.activeElement.id), "expression");
  await page.keyboard.type("3)");
  assert.equal(await field(), "2*SQR(3)+1");
  // A selection is replaced; a constant comes with its dummy argument.
  await select(6, 7);
  await page.type("#name-filter", "pi");
  await page.focus("#name-filter");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.closest("li")?.dataset.name), "PI");
  await page.keyboard.press("Enter");
  assert.equal(await field(), "2*SQR(PI(0))+1");
  const [want] = nativeAnswers(COMBINATIONS[0], ["2*SQR(PI(0))+1"]);
  assert.equal(await enter(page, await field()), want.text);
  await page.close();
});

test("the past evaluations, build and separator come back after a reload", async () => {
  const { page } = await openPage();
  await choose(page, { build: "second", decimal: "," });
  for (const expression of ["1,5*2", "2+", "sqrt(2)"]) await enter(page, expression);
  const listed = () => page.$$eval("#history button", (items) => items.map((item) => item.textContent));
  const before = await listed();
  assert.deepEqual(before, ["sqrt(2) = Error: Wrong syntax!", "2+ = Error: Wrong syntax!", "1,5*2 = 3"]);
  await page.reload({ waitUntil: "load" });
  await ready(page, "second ,");
  assert.deepEqual(await listed(), before);
  const checked = await page.$$eval("input:checked", (inputs) => inputs.map((input) => input.value));
  assert.deepEqual(checked, ["second", ","]);
  // The arrows walk the kept ones too.
  await page.focus("#expression");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowUp");
  assert.equal(await page.$eval("#expression", (input) => input.value), "2+");
  assert.equal(await enter(page, "1/4"), "0,25");
  await page.reload({ waitUntil: "load" });
  await ready(page, "second ,");
  assert.equal((await listed())[0], "1/4 = 0,25");
  await page.close();
});

test("the kept evaluations stop at the newest hundred", async () => {
  const { page } = await openPage();
  await page.evaluate(() => {
    const history = Array.from({ length: 150 }, (_, i) => ({ text: `${i}+0`, shown: String(i) }));
    localStorage.setItem("evalcalc-page", JSON.stringify({ build: "first", decimal: ".", history }));
  });
  await page.reload({ waitUntil: "load" });
  await ready(page, "first .");
  const texts = () => page.$$eval("#history .expr", (items) => items.map((item) => item.textContent));
  let shown = await texts();
  assert.equal(shown.length, 100);
  assert.deepEqual([shown[0], shown[99]], ["149+0", "50+0"]);
  await enter(page, "7*6");
  shown = await texts();
  assert.equal(shown.length, 100);
  assert.deepEqual([shown[0], shown[1], shown[99]], ["7*6", "149+0", "51+0"]);
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem("evalcalc-page")).history);
  assert.equal(kept.length, 100);
  assert.deepEqual([kept[0].text, kept[99]], ["51+0", { text: "7*6", shown: "42" }]);
  await page.close();
});

// What the storage may hold or do, and what the page then starts with.
const STORAGES = [
  ["text that is no JSON", () => localStorage.setItem("evalcalc-page", "{history: ["), "first .", []],
  ["null", () => localStorage.setItem("evalcalc-page", "null"), "first .", []],
  ["a number", () => localStorage.setItem("evalcalc-page", "42"), "first .", []],
  ["a history that is no list", () => localStorage.setItem("evalcalc-page", '{"history": "1+1"}'), "first .", []],
  ["choices the page does not offer and broken entries",
   () => localStorage.setItem("evalcalc-page", JSON.stringify({
     build: "third", decimal: ";",
     history: [1, null, "1+1", { text: "2+2" }, { text: 3, shown: "3" }, { text: "1+2", shown: "3" }],
   })),
   "first .", ["1+2 = 3"]],
  ["one good choice and one unknown", () => localStorage.setItem("evalcalc-page", '{"build": "second", "decimal": 5}'),
   "second .", []],
  ["no localStorage at all", () => {
    Object.defineProperty(window, "localStorage", { get() { throw new DOMException("refused", "SecurityError"); } });
  }, "first .", []],
  ["a storage that refuses every call", () => {
    for (const method of ["getItem", "setItem"]) {
      Storage.prototype[method] = () => { throw new DOMException("full", "QuotaExceededError"); };
    }
  }, "first .", []],
];

// What reading the storage gives the page in each case, after it began.
const READS = ["{history: [", "null", "42", '{"history": "1+1"}', null, null, "SecurityError", "QuotaExceededError"];

for (const [i, [label, prepare, settings, history]] of STORAGES.entries()) {
  test(`storage with ${label}: the page starts and evaluates`, async () => {
    const { page, problems } = await newTab(chromium.browser);
    // Before the page's own script.
    await page.evaluateOnNewDocument(`(${prepare})()`);
    await page.goto(pageUrl, { waitUntil: "load" });
    await ready(page, settings);
    const listed = await page.$$eval("#history button", (items) => items.map((item) => item.textContent));
    assert.deepEqual(listed, history);
    const read = () => page.evaluate(() => {
      try {
        return localStorage.getItem("evalcalc-page");
      } catch (refused) {
        return refused.name;
      }
    });
    if (READS[i] !== null) assert.equal(await read(), READS[i], "the storage is as prepared");
    assert.equal(await enter(page, "6*7"), "42");
    assert.deepEqual(problems, []);
    await page.close();
  });
}

// The pictures show a hint under a failed line and the names beside it: on
// a phone the whole page, the names narrowed by the filter.
for (const [name, viewport, filter] of [
  ["phone", { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, "cos"],
  ["desktop", { width: 1280, height: 800 }, ""],
]) {
  test(`at ${name} size the page fits its width, passes axe-core in light and dark, and is photographed`, async () => {
    // axe-core is put in the page as a script of its own, which the
    // page's policy would refuse.
    const { page } = await openPage(viewport, { bypassCsp: true });
    for (const expression of ["1+2+3+4+(1*2*3^(3-1)/18-1/2)", "10^308+10^308", "SQR(0-1)", "2+", "sqrt(2)"]) {
      await enter(page, expression);
    }
    await page.type("#name-filter", filter);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${overflow} px wider than the window`);
    await page.addScriptTag({ path: require.resolve("axe-core/axe.min.js") });
    mkdirSync(shots, { recursive: true });
    for (const scheme of ["light", "dark"]) {
      await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
      const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(background, scheme === "dark" ? "rgb(22, 24, 27)" : "rgb(246, 246, 244)");
      const results = await page.evaluate(() => window.axe.run(document));
      const found = results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`);
      assert.deepEqual(found, [], `axe-core, ${scheme}`);
      await page.focus("#expression");
      await page.screenshot({ path: join(shots, `web-${name}${scheme === "dark" ? "-dark" : ""}.png`),
                              fullPage: name === "phone" });
    }
    await page.close();
  });
}
