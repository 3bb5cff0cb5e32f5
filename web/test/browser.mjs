// Debian's headless Chromium for the page's tests, with a profile of its
// own that is removed afterwards, and the page in a fresh browser context
// each time: its own storage and service workers, none left by another test.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "evalcalc-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.EVALCALC_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", `--user-data-dir=${profile}`],
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A new tab in a context of its own, at the given size, collecting the
// page's errors and console errors (a refused Content-Security-Policy
// rule is one) and the policy's violation reports.
export async function newTab(browser, viewport = { width: 1280, height: 800 }, { bypassCsp = false } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  await page.evaluateOnNewDocument(() => {
    document.addEventListener("securitypolicyviolation", (event) => {
      console.error(`policy violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  if (bypassCsp) await page.setBypassCSP(true);
  await page.setViewport(viewport);
  return { page, context, problems };
}

// Types the expression into the field and presses Enter; the answer has
// come when the list of past evaluations has changed.
export async function enter(page, expression) {
  const before = await page.$eval("#history", (list) => list.innerHTML);
  await page.click("#expression", { clickCount: 3 });
  await page.$eval("#expression", (field) => { field.value = ""; });
  await page.type("#expression", expression);
  await page.keyboard.press("Enter");
  await page.waitForFunction((old) => document.getElementById("history").innerHTML !== old, {}, before);
  return page.$eval("#result", (result) => result.textContent);
}
