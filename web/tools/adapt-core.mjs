// Makes emscripten 3.1.6's ES module fit to be imported by other programs
// under node. Its node set-up reads __dirname and require(), which an ES
// module has neither of, and hooks the process's uncaughtException and
// unhandledRejection to rethrow, which would change how the importing
// program handles its own errors. The WebAssembly is inside the file
// (SINGLE_FILE), so that set-up has nothing to do: the module then starts
// as it does in a browser, decoding the embedded binary with Buffer.
//
//   node adapt-core.mjs IN.mjs OUT.mjs
import { readFileSync, writeFileSync } from "node:fs";

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error("usage: node adapt-core.mjs IN.mjs OUT.mjs");
  process.exit(2);
}
const source = readFileSync(input, "utf8");
// The first test of ENVIRONMENT_IS_NODE, whitespace as the minifier left it.
const nodeSetUp = /if\s*\(ENVIRONMENT_IS_NODE\)\s*\{(?=\s*if\s*\(ENVIRONMENT_IS_WORKER\)\s*\{\s*scriptDirectory\s*=\s*require\()/;
if (!nodeSetUp.test(source) || !source.includes("data:application/octet-stream;base64,")) {
  // Another emscripten writes another set-up: look at it again rather than
  // ship a module that fails in node.
  console.error(`adapt-core: ${input} has no node set-up of the expected form, or no embedded binary`);
  process.exit(1);
}
const adapted = source.replace(nodeSetUp, "if(false){");
writeFileSync(output, adapted);
