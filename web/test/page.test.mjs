// The page in Debian's headless Chromium, opened from its file: each
// expression of the table typed and entered as a user would, its result
// held against the native eval-cli; the past evaluations recalled by
// keyboard and mouse; screenshots at phone and desktop sizes (in
// DIR/screenshots); and axe-core's accessibility rules in light and dark.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";
import { COMBINATIONS, EXPRESSIONS, nativeAnswers } from "./answers.mjs";

const require = createRequire(import.meta.url);
const dir = process.env.EVALCALC_WEB_DIR;
const pageUrl = dir ? pathToFileURL(join(dir, "page", "index.html")).href : null;
const shots = dir ? join(dir, "screenshots") : null;

let browser;
let profile;
before(async () => {
  if (!dir) throw new Error("EVALCALC_WEB_DIR must name the folder of scripts/build-web.sh");
  profile = mkdtempSync(join(tmpdir(), "evalcalc-chromium-"));
  browser = await puppeteer.launch({
    executablePath: process.env.EVALCALC_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", `--user-data-dir=${profile}`],
  });
});
after(async () => {
  await browser?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

async function openPage(viewport = { width: 1280, height: 800 }) {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  await page.setViewport(viewport);
  await page.goto(pageUrl, { waitUntil: "load" });
  await page.waitForSelector('html[data-ready="first ."]');
  return { page, problems };
}

async function choose(page, { build, decimal }) {
  await page.click(`input[name="build"][value="${build}"]`);
  await page.click(`input[name="decimal"][value="${decimal}"]`);
  await page.waitForSelector(`html[data-ready="${build} ${decimal}"]`);
}

// Types the expression into the field and presses Enter; the answer has
// come when the list of past evaluations has grown.
async function enter(page, expression) {
  const count = await page.$$eval("#history li", (items) => items.length);
  await page.click("#expression", { clickCount: 3 });
  await page.$eval("#expression", (field) => { field.value = ""; });
  await page.type("#expression", expression);
  await page.keyboard.press("Enter");
  await page.waitForFunction((n) => document.querySelectorAll("#history li").length > n, {}, count);
  return page.$eval("#result", (result) => result.textContent);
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

for (const [name, viewport] of [["phone", { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }],
                                ["desktop", { width: 1280, height: 800 }]]) {
  test(`at ${name} size the page fits its width, passes axe-core in light and dark, and is photographed`, async () => {
    const { page } = await openPage(viewport);
    for (const expression of ["1+2+3+4+(1*2*3^(3-1)/18-1/2)", "10^308+10^308", "SQR(0-1)", "2+"]) {
      await enter(page, expression);
    }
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
      await page.screenshot({ path: join(shots, `web-${name}${scheme === "dark" ? "-dark" : ""}.png`), fullPage: false });
    }
    await page.close();
  });
}
