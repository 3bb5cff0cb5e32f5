// evalcalc: the expression engine of eval and eval-b, compiled to
// WebAssembly. The binary is inside dist/evalcalc-core.mjs, so importing
// this module fetches nothing and works wherever ES modules do.
import createCore from "./dist/evalcalc-core.mjs";
import { evalcalcApi } from "./src/api.js";

export const { createEvaluator } = evalcalcApi(createCore);
