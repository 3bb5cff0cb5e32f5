// The page served over http://127.0.0.1 in Debian's headless Chromium: its
// service worker keeps its files, so that a reload without the server and
// without a network still evaluates; a new version of the page replaces
// the kept files; and its Content-Security-Policy lets in its own files
// alone, with what WebAssembly needs.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join } from "node:path";
import { nativeAnswers, COMBINATIONS } from "./answers.mjs";
import { launchBrowser, newTab, enter } from "./browser.mjs";

const dir = process.env.EVALCALC_WEB_DIR;
const pageDir = dir ? join(dir, "page") : null;

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json",
};

// The page's folder over http on a port of its own. change(path, edit)
// serves a file edited from then on.
function serve() {
  const edits = new Map();
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    const file = path === "/" ? "index.html" : path.slice(1);
    if (file.includes("/") || !readdirSync(pageDir).includes(file)) {
      response.writeHead(404).end();
      return;
    }
    let body = readFileSync(join(pageDir, file), "utf8");
    if (edits.has(file)) body = edits.get(file)(body);
    response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream",
                              "Cache-Control": "no-cache" });
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      change(file, edit) { edits.set(file, edit); },
      stop() {
        server.closeAllConnections();
        return new Promise((done) => server.close(done));
      },
    }));
  });
}

let chromium;
before(async () => {
  if (!dir) throw new Error("EVALCALC_WEB_DIR must name the folder of scripts/build-web.sh");
  chromium = await launchBrowser();
});
after(async () => {
  await chromium?.close();
});

function builtVersion() {
  const found = readFileSync(join(pageDir, "sw.js"), "utf8").match(/^const version = "([0-9a-f]{16})";$/m);
  assert.ok(found, "scripts/build-web.sh wrote the page's version into sw.js");
  return found[1];
}

// Each cache of the page's origin with the paths it holds.
function cached(page) {
  return page.evaluate(async () => {
    const all = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      all[name] = (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
    }
    return all;
  });
}

async function ready(page) {
  await page.waitForSelector('html[data-ready="first ."]');
  await page.waitForSelector("#names li");
}

async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

const SAMPLE = "1+2+3+4+(1*2*3^(3-1)/18-1/2)";

test("once loaded, the page reloads and evaluates with neither server nor network", async () => {
  const server = await serve();
  const { page, problems } = await newTab(chromium.browser);
  await page.goto(server.url, { waitUntil: "load" });
  await ready(page);
  await controlled(page);
  // Every file of the page but the worker itself, which the browser keeps.
  const files = readdirSync(pageDir).filter((file) => file !== "sw.js").map((file) => `/${file}`);
  assert.deepEqual(await cached(page), { [`evalcalc-page-${builtVersion()}`]: ["/", ...files].sort() });
  assert.equal(await enter(page, "2*3"), "6");

  await server.stop();
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: "load" });
  await ready(page);
  const [want] = nativeAnswers(COMBINATIONS[0], [SAMPLE]);
  assert.equal(await enter(page, SAMPLE), want.text);
  // The kept evaluation came back too, from the page's storage.
  const listed = await page.$$eval("#history .expr", (items) => items.map((item) => item.textContent));
  assert.deepEqual(listed, [SAMPLE, "2*3"]);
  assert.ok((await page.$$("#names li")).length >= 40);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a new version of the page replaces the kept files", async () => {
  const server = await serve();
  const { page, problems } = await newTab(chromium.browser);
  await page.goto(server.url, { waitUntil: "load" });
  await ready(page);
  await controlled(page);
  const old = `evalcalc-page-${builtVersion()}`;
  assert.deepEqual(Object.keys(await cached(page)), [old]);

  const next = "0123456789abcdef";
  server.change("sw.js", (text) => text.replace(/^const version = ".*";$/m, `const version = "${next}";`));
  server.change("page.css", (text) => `${text}\n/* the next version */\n`);
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await page.waitForFunction(async (name) => {
    const names = await caches.keys();
    return names.length === 1 && names[0] === name;
  }, {}, `evalcalc-page-${next}`);
  const kept = await page.evaluate(async (name) => (await (await caches.open(name)).match("page.css")).text(),
                                   `evalcalc-page-${next}`);
  assert.ok(kept.endsWith("/* the next version */\n"));

  await server.stop();
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: "load" });
  await ready(page);
  assert.equal(await enter(page, "2^10"), "1024");
  assert.deepEqual(problems, []);
  await page.close();
});

// What the policy refuses, and the directive that refuses it.
const REFUSED = [
  ["an inline script", () => {
    const script = document.createElement("script");
    script.textContent = "window.ran = true;";
    document.head.append(script);
  }, "script-src-elem"],
  ["a script from elsewhere", () => {
    const script = document.createElement("script");
    script.src = "http://localhost:9/elsewhere.js";
    document.head.append(script);
  }, "script-src-elem"],
  ["an image from elsewhere", () => { new Image().src = "http://localhost:9/elsewhere.png"; }, "img-src"],
  ["a style sheet inline", () => {
    const style = document.createElement("style");
    style.textContent = "body { display: none; }";
    document.head.append(style);
  }, "style-src-elem"],
  ["a fetch", () => { fetch("index.html").catch(() => {}); }, "connect-src"],
];

test("the page's policy lets its own files work and refuses anything else", async () => {
  const server = await serve();
  const { page, problems } = await newTab(chromium.browser);
  await page.goto(server.url, { waitUntil: "load" });
  await ready(page);
  await controlled(page);
  await page.type("#name-filter", "sqr");
  assert.equal(await enter(page, "sqrt(2)"), "Error: Wrong syntax!");
  assert.deepEqual(problems, [], "the page's own work breaks no rule");
  for (const [label, attempt, directive] of REFUSED) {
    problems.length = 0;
    await page.evaluate(attempt);
    // The report comes as an event of its own, after the attempt.
    const reported = () => problems.some((problem) => problem.startsWith(`policy violation: ${directive} `));
    for (let tries = 0; tries < 100 && !reported(); ++tries) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.ok(reported(), `${label}: ${JSON.stringify(problems)}`);
  }
  assert.equal(await page.evaluate(() => window.ran), undefined);
  assert.equal(await page.$eval("body", (body) => getComputedStyle(body).display), "block");
  await server.stop();
  await page.close();
});

test("without 'wasm-unsafe-eval' the engine cannot start: the policy needs it", async () => {
  const server = await serve();
  server.change("index.html", (text) => text.replace(" 'wasm-unsafe-eval'", ""));
  server.change("sw.js", () => "");
  const { page, problems } = await newTab(chromium.browser);
  await page.goto(server.url, { waitUntil: "load" });
  await page.waitForFunction(() => document.getElementById("result").textContent !== "Loading…");
  assert.equal(await page.$eval("html", (html) => html.dataset.ready ?? null), null);
  // The page shows why, as it shows any failure to start.
  assert.match(await page.$eval("#result", (result) => result.textContent), /^WebAssembly\.Module\(\).*Content Security/);
  assert.ok(problems.includes("policy violation: script-src wasm-eval"), JSON.stringify(problems));
  await server.stop();
  await page.close();
});

test("Chromium reads the manifest without a complaint and finds the page installable", async () => {
  const server = await serve();
  // Not in a context of its own: Chromium installs nothing from those.
  const page = await chromium.browser.newPage();
  await page.goto(server.url, { waitUntil: "load" });
  await ready(page);
  await controlled(page);
  const session = await page.createCDPSession();
  const manifest = await session.send("Page.getAppManifest");
  assert.equal(manifest.url, `${server.url}manifest.webmanifest`);
  assert.deepEqual(manifest.errors, []);
  const parsed = JSON.parse(manifest.data);
  assert.equal(parsed.short_name, "Eval");
  assert.deepEqual(parsed.icons.map((icon) => icon.src), ["icon.svg"]);
  assert.deepEqual((await session.send("Page.getInstallabilityErrors")).installabilityErrors, []);
  // The icon the manifest and the tab show is the page's own picture.
  const icon = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="icon"]');
    const image = new Image();
    image.src = link.href;
    await image.decode();
    return { href: new URL(link.href).pathname, width: image.naturalWidth, height: image.naturalHeight };
  });
  assert.deepEqual(icon, { href: "/icon.svg", width: 64, height: 64 });
  await server.stop();
  await page.close();
});
