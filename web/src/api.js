// The package's interface over the embind core, shared by the ES module
// (index.js) and the page's classic script (which scripts/build-web.sh
// makes from this file without its last line). Every argument is checked
// here, so that the core only ever sees what it accepts: a wrong type is a
// TypeError, a wrong value a RangeError, and nothing reaches the
// WebAssembly that could abort it.

function evalcalcApi(createCore) {
  "use strict";
  let corePromise = null;
  // One core for every evaluator: its memory is shared, its contexts are not.
  function loadCore() {
    if (corePromise === null) {
      corePromise = Promise.resolve(createCore()).catch((error) => {
        corePromise = null;
        throw error;
      });
    }
    return corePromise;
  }

  const builds = { first: false, second: true };
  const released = typeof FinalizationRegistry === "function"
    ? new FinalizationRegistry((native) => native.delete())
    : null;

  function checkSeparator(core, decimal, what) {
    if (typeof decimal !== "string") {
      throw new TypeError(`${what} must be a string, not ${describe(decimal)}`);
    }
    // One character: one code point, which the engine also requires to be
    // printable (not a control character). A lone surrogate would reach it
    // as U+FFFD, a character the caller never gave.
    if ([...decimal].length !== 1 || /\p{Surrogate}/u.test(decimal) || !core.isDecimalSeparator(decimal)) {
      throw new RangeError(`${what} must be exactly one printable character, not ${JSON.stringify(decimal)}`);
    }
    return decimal;
  }

  function describe(value) {
    if (value === null) return "null";
    if (Array.isArray(value)) return "an array";
    return typeof value === "object" ? "an object" : `a ${typeof value}`;
  }

  class Evaluator {
    #core;
    #native;
    #build;
    #decimal;

    constructor(core, build, decimal) {
      this.#core = core;
      this.#build = build;
      this.#decimal = decimal;
      this.#native = new core.Evaluator(builds[build], decimal);
      if (released !== null) released.register(this, this.#native, this);
    }

    get build() { return this.#build; }
    get decimal() { return this.#decimal; }
    get names() { return this.#core.names(); }
    get version() { return this.#core.version(); }

    #live() {
      if (this.#native === null) throw new TypeError("this evaluator was disposed of");
      return this.#native;
    }

    evaluate(text) {
      if (typeof text !== "string") {
        throw new TypeError(`evaluate: the text must be a string, not ${describe(text)}`);
      }
      const native = this.#live();
      const packed = native.evaluateKept(text);
      const code = packed & 0xFF;
      const shown = native.keptText();
      const value = native.keptValue();
      const boxes = (packed & 0x100) !== 0 ? native.keptBoxes() : [];
      return (packed & 0x200) !== 0
        ? { code, text: "", value, boxes, fault: shown }
        : { code, text: shown, value, boxes, fault: null };
    }

    evaluateMany(texts) {
      if (texts === null || typeof texts !== "object" || typeof texts[Symbol.iterator] !== "function") {
        throw new TypeError(`evaluateMany: the texts must be an array or another iterable of strings, not ${describe(texts)}`);
      }
      const rows = Array.isArray(texts) ? texts : Array.from(texts);
      for (let i = 0; i < rows.length; ++i) {
        if (typeof rows[i] !== "string") {
          throw new TypeError(`evaluateMany: text ${i} must be a string, not ${describe(rows[i])}`);
        }
      }
      return this.#live().evaluateMany(rows);
    }

    formatNumber(x, decimal = this.#decimal) {
      return formatWith(this.#core, x, decimal);
    }

    errorText(code) {
      if (!Number.isInteger(code)) throw new TypeError(`errorText: the code must be an integer, not ${describe(code)}`);
      return this.#core.errorText(code | 0);
    }

    // Frees the engine's context now rather than when the evaluator is
    // collected; the evaluator answers nothing afterwards.
    dispose() {
      if (this.#native !== null) {
        if (released !== null) released.unregister(this);
        this.#native.delete();
        this.#native = null;
      }
    }
  }

  function formatWith(core, x, decimal) {
    if (typeof x !== "number") {
      throw new TypeError(`formatNumber: the number must be a number, not ${describe(x)}`);
    }
    return core.formatNumber(x, checkSeparator(core, decimal, "formatNumber: the decimal separator"));
  }

  async function createEvaluator(options = {}) {
    if (options === null || typeof options !== "object") {
      throw new TypeError(`createEvaluator: the options must be an object, not ${describe(options)}`);
    }
    const { build = "first", decimal = "." } = options;
    if (typeof build !== "string") {
      throw new TypeError(`createEvaluator: build must be a string, not ${describe(build)}`);
    }
    if (!Object.prototype.hasOwnProperty.call(builds, build)) {
      throw new RangeError(`createEvaluator: build must be "first" or "second", not ${JSON.stringify(build)}`);
    }
    if (typeof decimal !== "string") {
      throw new TypeError(`createEvaluator: decimal must be a string, not ${describe(decimal)}`);
    }
    const core = await loadCore();
    checkSeparator(core, decimal, "createEvaluator: decimal");
    return new Evaluator(core, build, decimal);
  }

  return { createEvaluator };
}

export { evalcalcApi };
