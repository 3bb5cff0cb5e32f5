// The tarball from npm pack, installed offline into a new project, runs
// examples/evaluate.mjs there and answers as the native eval-cli.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { COMBINATIONS, EXPRESSIONS, nativeAnswers } from "./answers.mjs";

function tarball() {
  const dir = process.env.EVALCALC_WEB_DIR;
  if (!dir) throw new Error("EVALCALC_WEB_DIR must name the folder of scripts/build-web.sh");
  const found = readdirSync(dir).filter((name) => /^evalcalc-.*\.tgz$/.test(name));
  assert.equal(found.length, 1, `one tarball in ${dir}: ${found}`);
  return join(dir, found[0]);
}

test("the packed tarball installs offline and its example answers as eval-cli", (t) => {
  const project = mkdtempSync(join(tmpdir(), "evalcalc-install-"));
  t.after(() => rmSync(project, { recursive: true, force: true }));
  writeFileSync(join(project, "package.json"), JSON.stringify({ name: "consumer", private: true, type: "module" }));
  execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--ignore-scripts", tarball()],
               { cwd: project, stdio: ["ignore", "ignore", "inherit"],
                 env: { ...process.env, npm_config_cache: join(project, ".npm") } });
  copyFileSync(new URL("../examples/evaluate.mjs", import.meta.url), join(project, "evaluate.mjs"));
  for (const combination of COMBINATIONS) {
    const args = [`--decimal=${combination.decimal}`, ...(combination.build === "second" ? ["--second"] : [])];
    const out = execFileSync("node", ["evaluate.mjs", ...args, ...EXPRESSIONS], { cwd: project, encoding: "utf8" });
    const want = nativeAnswers(combination)
      .map(({ code, text, boxes, fault }) => `${code}\t${text}\t${boxes}\t${fault}\n`).join("");
    assert.equal(out, want, `${combination.build} build, "${combination.decimal}"`);
  }
});

test("the tarball holds the module, its types, its interface and the licence, and nothing of the build", () => {
  const listing = execFileSync("tar", ["-tzf", tarball()], { encoding: "utf8" }).split("\n").filter(Boolean).sort();
  assert.deepEqual(listing, ["package/LICENSE", "package/README.md", "package/dist/evalcalc-core.mjs",
                             "package/index.d.ts", "package/index.js", "package/package.json",
                             "package/src/api.js"]);
  const licence = execFileSync("tar", ["-xzOf", tarball(), "package/LICENSE"], { encoding: "utf8" });
  assert.match(licence, /MIT License/);
});
