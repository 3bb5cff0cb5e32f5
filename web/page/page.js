// The evaluator window in a page: one evaluator (one engine context) for
// the chosen build and separator, answering each expression as the
// window's result field would, a list of what was evaluated, and the
// built-in names to look up and insert.
(function () {
  "use strict";
  const form = document.getElementById("form");
  const field = document.getElementById("expression");
  const result = document.getElementById("result");
  const advice = document.getElementById("advice");
  const boxList = document.getElementById("boxes");
  const historyList = document.getElementById("history");
  const version = document.getElementById("version");
  const nameFilter = document.getElementById("name-filter");
  const nameList = document.getElementById("names");
  const nameCount = document.getElementById("names-count");

  let evaluator = null;
  let pending = null;
  // Past evaluations, oldest first, as { text, shown }; recall is the index
  // while the arrows walk through them (past.length: the line being typed).
  const past = [];
  let recall = 0;
  let typed = "";

  // The page's settings and past evaluations outlive a reload in the
  // browser's storage. Storage may be missing, full, refused (a private
  // window, a policy: then even reading localStorage throws) or hold
  // anything at all: the page then starts as new and goes on without it.
  const storageKey = "evalcalc-page";
  // Enough to find this week's sums again; a few kilobytes of storage.
  const historyCap = 100;

  function storage() {
    try {
      return window.localStorage || null;
    } catch (refused) {
      return null;
    }
  }

  function loadSaved() {
    let saved = null;
    try {
      const raw = storage()?.getItem(storageKey);
      saved = raw == null ? null : JSON.parse(raw);
    } catch (unreadable) {
      saved = null;
    }
    if (saved === null || typeof saved !== "object") return { history: [] };
    const history = Array.isArray(saved.history)
      ? saved.history.filter((entry) => entry !== null && typeof entry === "object" &&
                                        typeof entry.text === "string" && typeof entry.shown === "string")
      : [];
    return { build: saved.build, decimal: saved.decimal, history: history.slice(-historyCap) };
  }

  function save() {
    const settings = { build: chosen("build"), decimal: chosen("decimal"), history: past };
    try {
      storage()?.setItem(storageKey, JSON.stringify(settings));
    } catch (full) {
      // The page goes on; only the next reload forgets.
    }
  }

  function chosen(name) {
    return form.querySelector(`input[name="${name}"]:checked`).value;
  }

  // A saved choice only counts when the page still offers it.
  function choose(name, value) {
    for (const input of form.querySelectorAll(`input[name="${name}"]`)) {
      if (input.value === value) input.checked = true;
    }
  }

  // A change of build or separator starts a new context, as a new window
  // would: its random sequences begin again. The names' examples are
  // answered by an evaluator of their own, so that looking them up leaves
  // the user's random sequence and last number alone.
  function start() {
    const options = { build: chosen("build"), decimal: chosen("decimal") };
    result.setAttribute("aria-busy", "true");
    const api = window.evalcalc;
    pending = Promise.all([api.createEvaluator(options), api.createEvaluator(options)]).then(([created, examples]) => {
      if (evaluator !== null) evaluator.dispose();
      evaluator = created;
      version.textContent = `Engine ${created.version}, ${options.build} build.`;
      showNames(examples);
      examples.dispose();
      result.removeAttribute("aria-busy");
      if (result.textContent === "Loading…") result.textContent = "";
      document.documentElement.dataset.ready = `${options.build} ${options.decimal}`;
      return created;
    });
    pending.catch((error) => show(String(error && error.message || error), []));
  }

  // The window's error box adds a full stop to a message without one.
  function withFullStop(message) {
    return message !== "" && !message.endsWith(".") ? message + "." : message;
  }

  function show(text, boxes) {
    result.textContent = text;
    boxList.replaceChildren(...boxes.map((box) => {
      const item = document.createElement("li");
      item.textContent = box.text;
      return item;
    }));
  }

  async function evaluate() {
    const text = field.value;
    const current = await pending;
    const outcome = current.evaluate(text);
    const shown = outcome.fault !== null ? withFullStop(outcome.fault) : outcome.text;
    // Runtime-error reports (first build) are the only boxes a silent
    // evaluation raises; they appear below the result.
    show(shown, outcome.boxes);
    // A hint stands under the result; the result itself stays the window's,
    // which is empty for a fault inside a term: the code's words say why.
    const fault = current.codes.find((row) => row.code === outcome.code && row.name === "FAULT");
    advice.textContent = outcome.hint !== null ? `Hint (column ${outcome.hint.column}): ${outcome.hint.text}`
      : fault ? `No number: ${fault.description} (code ${fault.code}).` : "";
    result.dataset.code = outcome.fault !== null ? "fault" : String(outcome.code);
    remember({ text, shown });
    save();
  }

  function remember(entry) {
    past.push(entry);
    historyList.prepend(pastItem(entry));
    while (past.length > historyCap) {
      past.shift();
      historyList.lastElementChild.remove();
    }
    recall = past.length;
    typed = "";
  }

  function pastItem({ text, shown }) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.className = "past";
    const expression = document.createElement("span");
    expression.className = "expr";
    expression.textContent = text;
    const answer = document.createElement("span");
    answer.className = "shown";
    answer.textContent = shown;
    button.append(expression, " = ", answer);
    // Its name is what it shows ("2*3 = 6"); the list's description says
    // what choosing it does.
    button.addEventListener("click", () => put(text));
    button.addEventListener("keydown", (event) => walkList(event, item));
    item.append(button);
    return item;
  }

  function put(text) {
    field.value = text;
    field.focus();
    field.setSelectionRange(text.length, text.length);
  }

  // Up and down in a list move between its entries; Escape goes back to the field.
  function walkList(event, item) {
    let next = null;
    if (event.key === "ArrowDown") next = item.nextElementSibling;
    else if (event.key === "ArrowUp") next = item.previousElementSibling;
    else if (event.key === "Escape") { field.focus(); event.preventDefault(); return; }
    else return;
    event.preventDefault();
    while (next !== null && next.hidden) {
      next = event.key === "ArrowDown" ? next.nextElementSibling : next.previousElementSibling;
    }
    if (next !== null) next.querySelector("button").focus();
  }

  // The library's descriptions of the built-in names, each with its
  // example answered in the chosen build and separator. Made again on a
  // change of either, keeping the filter.
  function showNames(examples) {
    nameList.replaceChildren(...examples.builtinDescriptions.map((description) => {
      const item = document.createElement("li");
      item.dataset.name = description.name;
      item.dataset.search = `${description.name} ${description.meaning}`.toLowerCase();
      const button = document.createElement("button");
      button.type = "button";
      button.className = "name";
      const call = document.createElement("span");
      call.className = "call";
      // As eval-cli lists them: a name whose argument is ignored takes 0.
      const argument = description.argument === "x" ? "x" : "0";
      call.textContent = `${description.name}(${argument})`;
      const meaning = document.createElement("span");
      meaning.className = "meaning";
      meaning.textContent = description.meaning;
      const example = document.createElement("span");
      example.className = "example";
      example.textContent = `${description.example} = ${examples.evaluate(description.example).text}`;
      button.append(call, " ", meaning, " ", example);
      button.addEventListener("click", () => insert(description.argument === "x" ? `${description.name}(` : `${description.name}(0)`));
      button.addEventListener("keydown", (event) => walkList(event, item));
      item.append(button);
      return item;
    }));
    filterNames();
  }

  // A name's call goes in where the cursor is, in place of a selection.
  function insert(text) {
    const start = field.selectionStart ?? field.value.length;
    const end = field.selectionEnd ?? start;
    field.focus();
    field.setRangeText(text, start, end, "end");
  }

  // The filter keeps the names whose name or meaning holds its text, in
  // any case.
  function filterNames() {
    const wanted = nameFilter.value.trim().toLowerCase();
    let shown = 0;
    for (const item of nameList.children) {
      item.hidden = !item.dataset.search.includes(wanted);
      if (!item.hidden) ++shown;
    }
    const all = nameList.children.length;
    nameCount.textContent = shown === all ? `${all} names.`
      : shown === 0 ? `No name matches “${nameFilter.value.trim()}”.` : `${shown} of ${all} names.`;
  }

  // Up and down in the field walk through the past expressions, newest
  // first, as a shell's history does; past the newest is the line typed.
  field.addEventListener("keydown", (event) => {
    if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
    if (past.length === 0) return;
    event.preventDefault();
    if (recall === past.length) typed = field.value;
    recall = event.key === "ArrowUp" ? Math.max(0, recall - 1) : Math.min(past.length, recall + 1);
    put(recall === past.length ? typed : past[recall].text);
  });

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    evaluate().catch((error) => show(String(error && error.message || error), []));
  });
  for (const input of form.querySelectorAll('input[type="radio"]')) {
    input.addEventListener("change", () => {
      save();
      start();
    });
  }
  nameFilter.addEventListener("input", filterNames);

  const saved = loadSaved();
  if (typeof saved.build === "string") choose("build", saved.build);
  if (typeof saved.decimal === "string") choose("decimal", saved.decimal);
  for (const entry of saved.history) remember(entry);
  start();

  // Served over http(s), the page installs a service worker that keeps its
  // files, so that it works offline; opened from a file it needs none.
  if ("serviceWorker" in navigator && window.isSecureContext && location.protocol !== "file:") {
    navigator.serviceWorker.register("sw.js").catch(() => {
      // Without the worker the page works as long as its server does.
    });
  }
})();
