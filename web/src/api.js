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
  // The codes an outcome can have (Outcome.code in index.d.ts).
  // The library's table of codes, made once per core: { code, name, description }.
  const codeTables = new WeakMap();
  function codeTable(core) {
    let table = codeTables.get(core);
    if (table === undefined) {
      table = Object.freeze(core.codeTable().trimEnd().split("\n").map((line) => {
        const [code, name, description] = line.split("\t");
        return Object.freeze({ code: Number(code), name, description });
      }));
      codeTables.set(core, table);
    }
    return table;
  }
  // The library's descriptions of the built-in names, made once per core:
  // { name, argument, meaning, example }, sorted by name.
  const builtinTables = new WeakMap();
  function builtinTable(core) {
    let table = builtinTables.get(core);
    if (table === undefined) {
      table = Object.freeze(core.builtinTable().trimEnd().split("\n").map((line) => {
        const [name, argument, meaning, example] = line.split("\t");
        return Object.freeze({ name, argument, meaning, example });
      }));
      builtinTables.set(core, table);
    }
    return table;
  }
  const released = typeof FinalizationRegistry === "function"
    ? new FinalizationRegistry((native) => native.delete())
    : null;

  function checkSeparator(core, decimal, what) {
    if (typeof decimal !== "string") {
      throw new TypeError(`${what} must be a string, not ${describe(decimal)}`);
    }
    // The library's one rule, in its words. A lone surrogate would reach it
    // as U+FFFD, a character the caller never gave.
    if (/\p{Surrogate}/u.test(decimal) || !core.isDecimalSeparator(decimal)) {
      throw new RangeError(`${what}: ${core.decimalSeparatorRule()}, not ${JSON.stringify(decimal)}`);
    }
    return decimal;
  }

  // The most the engine's memory grows to (MAXIMUM_MEMORY in
  // CMakeLists.txt): an area larger than this is refused before it is asked
  // for, as the core would otherwise take its size modulo 2 ** 32.
  const memoryLimit = 2 ** 31;

  function outOfMemory(what, bytes) {
    const area = bytes === undefined ? "" : `: an area of ${bytes} bytes`;
    return new RangeError(`${what}: out of memory${area} (the engine has ${memoryLimit / 2 ** 30} GB in all)`);
  }

  // An answer's flags, one evaluation's and a batch row's alike, and the
  // status of an evaluation that ran out of memory (binding.cpp).
  const BOXES_RAISED = 1;
  const FAULT_ESCAPED = 2;
  const OUT_OF_MEMORY = 1;

  // Advice on a failed line, from the library; only an error code has one
  // (not a number, nor a maths fault).
  function hintFor(core, code, text) {
    if (code === 0 || code === 16) return null;
    const found = core.hint(text);
    if (found === "") return null;
    const tab = found.indexOf("\t");
    return { column: Number(found.slice(0, tab)), text: found.slice(tab + 1) };
  }

  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // The UTF-8 text of size bytes at address at: short ASCII texts (numbers,
  // the error texts) byte by byte, which is quicker than a decoder call.
  function readText(heap, at, size) {
    if (size <= 64) {
      let text = "";
      for (let i = at; i < at + size; ++i) {
        const byte = heap[i];
        if (byte >= 0x80) return decoder.decode(heap.subarray(at, at + size));
        text += String.fromCharCode(byte);
      }
      return text;
    }
    return decoder.decode(heap.subarray(at, at + size));
  }

  // The rows of evaluateMany's argument, each read once and checked as it is
  // read. An array's length is read once too, so that the copy ends even
  // when the array grows at every read.
  function copyRows(texts) {
    const from = Array.isArray(texts) ? texts : Array.from(texts);
    const count = from.length;
    const rows = new Array(count);
    for (let i = 0; i < count; ++i) {
      const row = from[i];
      if (typeof row !== "string") {
        throw new TypeError(`evaluateMany: text ${i} must be a string, not ${describe(row)}`);
      }
      rows[i] = row;
    }
    return rows;
  }

  // The columns evaluateMany can fill, and the parts of the engine's
  // outcomes each needs beyond code and value (OutcomeColumns in
  // evalcalc.hpp: 1 text, 2 boxes, 4 fault message).
  const batchColumns = { code: 0, value: 0, text: 1, boxes: 2, fault: 4, hint: 4 };
  const allColumns = Object.keys(batchColumns);

  // The names of evaluateMany's options.columns, checked: every column
  // without it.
  function wantedColumns(options) {
    if (options === undefined) return allColumns;
    if (options === null || typeof options !== "object") {
      throw new TypeError(`evaluateMany: the options must be an object, not ${describe(options)}`);
    }
    const given = options.columns;
    if (given === undefined) return allColumns;
    if (given === null || typeof given !== "object" || typeof given[Symbol.iterator] !== "function") {
      throw new TypeError(`evaluateMany: columns must be an array or another iterable of names, not ${describe(given)}`);
    }
    const names = [];
    for (const name of given) {
      if (typeof name !== "string") {
        throw new TypeError(`evaluateMany: a column's name must be a string, not ${describe(name)}`);
      }
      if (!Object.prototype.hasOwnProperty.call(batchColumns, name)) {
        throw new RangeError(`evaluateMany: no column ${JSON.stringify(name)}; the columns are ${allColumns.join(", ")}`);
      }
      if (!names.includes(name)) names.push(name);
    }
    return names;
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
    // The native evaluator's input area in the engine's memory: its
    // address, its size and a view of it; and the address of its answer.
    #inputAt = 0;
    #inputSize = 0;
    #input = null;
    #answerAt;
    #columnsAt;
    #address;

    constructor(core, build, decimal) {
      this.#core = core;
      this.#build = build;
      this.#decimal = decimal;
      this.#native = new core.Evaluator(builds[build], decimal);
      this.#answerAt = this.#native.answerArea();
      this.#address = this.#native.address();
      this.#columnsAt = this.#native.columnsArea();
      if (released !== null) released.register(this, this.#native, this);
    }

    get build() { return this.#build; }
    get decimal() { return this.#decimal; }
    get names() { return this.#core.names(); }
    get version() { return this.#core.version(); }
    get codes() { return codeTable(this.#core); }
    get builtinDescriptions() { return builtinTable(this.#core); }

    #live() {
      if (this.#native === null) throw new TypeError("this evaluator was disposed of");
      return this.#native;
    }

    evaluate(text) {
      if (typeof text !== "string") {
        throw new TypeError(`evaluate: the text must be a string, not ${describe(text)}`);
      }
      const native = this.#live();
      const size = this.#write(native, text, "evaluate");
      const core = this.#core;
      if (core._evalcalc_evaluate_input(this.#address, size) === OUT_OF_MEMORY) {
        this.#lost();
        throw outOfMemory("evaluate");
      }
      // The answer area (binding.cpp's Answer): value, code, flags, text's
      // place and length. The engine's memory may have grown meanwhile.
      const at = this.#answerAt;
      const words = at >> 2;
      const value = core.HEAPF64[at >> 3];
      const code = core.HEAP32[words + 2];
      const flags = core.HEAPU32[words + 3];
      const shown = readText(core.HEAPU8, core.HEAPU32[words + 4], core.HEAPU32[words + 5]);
      const boxes = (flags & BOXES_RAISED) !== 0 ? native.keptBoxes() : [];
      if ((flags & FAULT_ESCAPED) !== 0) {
        return { code, text: "", value: null, ok: false, boxes, fault: shown, hint: null };
      }
      const ok = code === 0;
      const hint = ok ? null : hintFor(core, code, text);
      return { code, text: shown, value: ok ? value : null, ok, boxes, fault: null, hint };
    }

    // Writes text's UTF-8 into the native evaluator's input area, made
    // larger when it does not fit, and answers its length in bytes. A lone
    // surrogate becomes U+FFFD, as everywhere text crosses into the engine.
    #write(native, text, what) {
      const core = this.#core;
      if (text.length >= this.#inputSize) {
        this.#reserve(native, Math.max(text.length + 1, 256), what);
      } else if (this.#input.buffer !== core.HEAPU8.buffer) {
        this.#input = core.HEAPU8.subarray(this.#inputAt, this.#inputAt + this.#inputSize);
      }
      let done = encoder.encodeInto(text, this.#input);
      if (done.read < text.length) {
        // At most three bytes for each UTF-16 unit.
        this.#reserve(native, text.length * 3 + 1, what);
        done = encoder.encodeInto(text, this.#input);
      }
      return done.written;
    }

    #reserve(native, size, what) {
      if (size > memoryLimit) throw outOfMemory(what, size);
      // Should the engine not give it, the old area is gone as well.
      this.#lost();
      const at = native.inputArea(size);
      if (at === 0) throw outOfMemory(what, size);
      this.#inputAt = at;
      this.#inputSize = size;
      const heap = this.#core.HEAPU8;
      this.#input = heap.subarray(this.#inputAt, this.#inputAt + size);
    }

    // The native evaluator gave back its areas.
    #lost() {
      this.#inputAt = 0;
      this.#inputSize = 0;
      this.#input = null;
    }

    evaluateMany(texts, options) {
      if (texts === null || typeof texts !== "object" || typeof texts[Symbol.iterator] !== "function") {
        throw new TypeError(`evaluateMany: the texts must be an array or another iterable of strings, not ${describe(texts)}`);
      }
      const wanted = wantedColumns(options);
      let parts = 0;
      for (const name of wanted) parts |= batchColumns[name];
      // Each row is read once, into an array of our own: the caller's array
      // may be a Proxy or have getters, and one that grows or changes while
      // the rows are written would write past the areas sized for it.
      const rows = copyRows(texts);
      const count = rows.length;
      const native = this.#live();
      const core = this.#core;
      if (count * 4 > memoryLimit) throw outOfMemory("evaluateMany", count * 4);
      const endsAt = native.endsArea(count) >> 2;
      // An empty area may have no address.
      if (endsAt === 0 && count > 0) {
        this.#lost();
        throw outOfMemory("evaluateMany", count * 4);
      }
      let units = 0;
      for (let i = 0; i < count; ++i) units += rows[i].length;
      this.#reserve(native, units + 1, "evaluateMany");
      // Optimistic: one byte for each UTF-16 unit, three when that fails.
      for (let attempt = 0; attempt < 2; ++attempt) {
        const ends = core.HEAPU32;
        let written = 0;
        let fits = true;
        for (let i = 0; i < count && fits; ++i) {
          const done = encoder.encodeInto(rows[i], this.#input.subarray(written));
          fits = done.read === rows[i].length;
          written += done.written;
          ends[endsAt + i] = written;
        }
        if (fits) {
          const answered = native.evaluateRows(count, parts);
          if (answered < 0) {
            this.#lost();
            throw outOfMemory("evaluateMany");
          }
          return this.#columns(native, answered, rows, wanted);
        }
        this.#reserve(native, units * 3 + 1, "evaluateMany");
      }
      throw new Error("evaluateMany: the texts did not fit the space made for them");
    }

    // The last batch's columns, read from the engine's memory (see
    // ColumnsArea in binding.cpp), then freed there.
    #columns(native, count, rows, wanted) {
      const core = this.#core;
      const area = core.HEAPU32.subarray(this.#columnsAt >> 2, (this.#columnsAt >> 2) + 5);
      const [codesAt, valuesAt, flagsAt, endsAt, textsAt] = area;
      const want = (name) => wanted.includes(name);
      const codes = core.HEAP32.slice(codesAt >> 2, (codesAt >> 2) + count);
      const result = {};
      if (want("code")) result.codes = codes;
      if (want("value")) result.values = core.HEAPF64.slice(valuesAt >> 3, (valuesAt >> 3) + count);
      const escaped = new Uint8Array(count);
      let heap = core.HEAPU8;
      for (let i = 0; i < count; ++i) escaped[i] = (heap[flagsAt + i] & FAULT_ESCAPED) !== 0 ? 1 : 0;
      if (want("text") || want("fault")) {
        let ends = core.HEAPU32;
        const texts = want("text") ? new Array(count) : null;
        const faults = want("fault") ? new Array(count) : null;
        for (let i = 0, begin = 0; i < count; ++i) {
          const end = ends[(endsAt >> 2) + i];
          const shown = readText(heap, textsAt + begin, end - begin);
          begin = end;
          if (texts !== null) texts[i] = escaped[i] ? "" : shown;
          if (faults !== null) faults[i] = escaped[i] ? shown : null;
        }
        if (texts !== null) result.texts = texts;
        if (faults !== null) result.faults = faults;
      }
      if (want("boxes")) {
        const boxes = new Array(count);
        for (let i = 0; i < count; ++i) {
          boxes[i] = (core.HEAPU8[flagsAt + i] & BOXES_RAISED) !== 0 ? native.rowBoxes(i) : [];
        }
        result.boxes = boxes;
      }
      native.releaseBatch();
      // As evaluate() gives them; asked only for the rows with an error code.
      if (want("hint")) {
        const hints = new Array(count);
        for (let i = 0; i < count; ++i) {
          hints[i] = escaped[i] ? null : hintFor(core, codes[i], rows[i]);
        }
        result.hints = hints;
      }
      // In the order of a batch with every column.
      const ordered = {};
      for (const key of ["codes", "values", "texts", "boxes", "faults", "hints"]) {
        if (key in result) ordered[key] = result[key];
      }
      return ordered;
    }

    formatNumber(x, decimal = this.#decimal) {
      return formatWith(this.#core, x, decimal);
    }

    errorText(code) {
      if (typeof code !== "number") throw new TypeError(`errorText: the code must be a number, not ${describe(code)}`);
      // Only the engine's own codes: the core takes a 32-bit integer, which
      // another number would reach wrapped (2 ** 32 + 2 as 2).
      const codes = codeTable(this.#core).map((row) => row.code);
      if (!codes.includes(code)) {
        throw new RangeError(`errorText: the code must be one of ${codes.join(", ")}, not ${code}`);
      }
      return this.#core.errorText(code);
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
