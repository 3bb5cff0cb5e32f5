// The evaluator window in a page: one evaluator (one engine context) for
// the chosen build and separator, answering each expression as the
// window's result field would, and a list of what was evaluated.
(function () {
  "use strict";
  const form = document.getElementById("form");
  const field = document.getElementById("expression");
  const result = document.getElementById("result");
  const advice = document.getElementById("advice");
  const boxList = document.getElementById("boxes");
  const historyList = document.getElementById("history");
  const version = document.getElementById("version");

  let evaluator = null;
  let pending = null;
  // Past expressions, oldest first; recall is the index while the arrows
  // walk through them (history.length: the line being typed).
  const history = [];
  let recall = 0;
  let typed = "";

  function chosen(name) {
    return form.querySelector(`input[name="${name}"]:checked`).value;
  }

  // A change of build or separator starts a new context, as a new window
  // would: its random sequences begin again.
  function start() {
    const options = { build: chosen("build"), decimal: chosen("decimal") };
    result.setAttribute("aria-busy", "true");
    pending = window.evalcalc.createEvaluator(options).then((created) => {
      if (evaluator !== null) evaluator.dispose();
      evaluator = created;
      version.textContent = `Engine ${created.version}, ${options.build} build.`;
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
    // A hint stands under the result; the result itself stays the window's.
    advice.textContent = outcome.hint === null
      ? "" : `Hint (column ${outcome.hint.column}): ${outcome.hint.text}`;
    result.dataset.code = outcome.fault !== null ? "fault" : String(outcome.code);
    remember(text, shown);
  }

  function remember(text, shown) {
    history.push(text);
    recall = history.length;
    typed = "";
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
    historyList.prepend(item);
  }

  function put(text) {
    field.value = text;
    field.focus();
    field.setSelectionRange(text.length, text.length);
  }

  // Up and down in the list move between its entries; Escape goes back to the field.
  function walkList(event, item) {
    let next = null;
    if (event.key === "ArrowDown") next = item.nextElementSibling;
    else if (event.key === "ArrowUp") next = item.previousElementSibling;
    else if (event.key === "Escape") { field.focus(); event.preventDefault(); return; }
    else return;
    event.preventDefault();
    if (next !== null) next.querySelector("button").focus();
  }

  // Up and down in the field walk through the past expressions, newest
  // first, as a shell's history does; past the newest is the line typed.
  field.addEventListener("keydown", (event) => {
    if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
    if (history.length === 0) return;
    event.preventDefault();
    if (recall === history.length) typed = field.value;
    recall = event.key === "ArrowUp" ? Math.max(0, recall - 1) : Math.min(history.length, recall + 1);
    put(recall === history.length ? typed : history[recall]);
  });

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    evaluate().catch((error) => show(String(error && error.message || error), []));
  });
  for (const input of form.querySelectorAll('input[type="radio"]')) {
    input.addEventListener("change", start);
  }
  start();
})();
