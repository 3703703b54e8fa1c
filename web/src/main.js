// The page: its controls run the window's own commands through the module's
// Session; this file only moves bytes and text between the page and the
// module, and shows what the module says.
import { EditorView, Decoration, gutter, GutterMarker } from "@codemirror/view";
import { StateEffect, StateField, RangeSet, RangeSetBuilder } from "@codemirror/state";
import { loadBundle } from "./bundles.js";
import { editorSetup } from "./editor_setup.js";
import { PreviewPanel } from "./preview.js";
import { isProjectFile, ProjectTools } from "./project.js";
import { StringsPanel } from "./strings.js";
import { Command, logLineText, PageSession } from "./session.js";
import { WorkKeeper } from "./storage.js";

const $ = (id) => document.getElementById(id);

const logPanel = $("log");
// While a save waits to be confirmed, the lines its command writes are held
// here (and put in the Log, or dropped, once the page knows the outcome).
let heldLog = null;
function appendLog(line) {
  if (heldLog) {
    heldLog.push(line);
    return;
  }
  showLogLine(line);
}
function showLogLine(line) {
  const row = document.createElement("div");
  row.textContent = line;
  logPanel.append(row);
  logPanel.scrollTop = logPanel.scrollHeight;
}

// --- The question dialog ----------------------------------------------------

// Asks `text` with Yes, No and (when Escape cancels) Cancel; resolves to
// "yes", "no" or "cancel". Escape answers "cancel".
function ask(text, caption, escapeCancels) {
  const dialog = $("question");
  $("question-caption").textContent = caption;
  $("question-text").textContent = text;
  $("question-cancel").hidden = !escapeCancels;
  dialog.hidden = false;
  const focused = document.activeElement;
  $("question-yes").focus();
  return new Promise((resolve) => {
    const answer = (value) => {
      dialog.hidden = true;
      for (const [id, handler] of handlers) $(id).removeEventListener("click", handler);
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", keepFocus, true);
      focused?.focus?.();
      resolve(value);
    };
    const handlers = [
      ["question-yes", () => answer("yes")],
      ["question-no", () => answer("no")],
      ["question-cancel", () => answer("cancel")],
    ];
    for (const [id, handler] of handlers) $(id).addEventListener("click", handler);
    const onKey = (event) => {
      // The focus stays among the dialog's buttons until it is answered.
      if (event.key === "Tab") {
        const buttons = [...dialog.querySelectorAll("button")].filter((button) => !button.hidden);
        const at = buttons.indexOf(document.activeElement);
        const next = (at + (event.shiftKey ? -1 : 1) + buttons.length) % buttons.length;
        event.preventDefault();
        buttons[at < 0 ? 0 : next].focus();
        return;
      }
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        answer("cancel");
      }
    };
    document.addEventListener("keydown", onKey, true);
    // Nor does a click behind it take the focus away.
    const keepFocus = (event) => {
      if (!dialog.contains(event.target)) $("question-yes").focus();
    };
    document.addEventListener("focusin", keepFocus, true);
  });
}

// The list of work that tabs which are gone left: each entry ({ when,
// files }) with Recover, Discard and Later (Recover is one entry's at
// most), and Discard all and Later for all; resolves to one answer per
// entry, "recover", "discard" or "later". Every entry starts at Later, so
// OK alone or Escape loses nothing.
function askList(text, caption, entries) {
  const overlay = document.createElement("div");
  overlay.id = "left-work";
  overlay.setAttribute("role", "dialog");
  overlay.setAttribute("aria-modal", "true");
  overlay.setAttribute("aria-labelledby", "left-work-caption");
  overlay.style.cssText =
    "position:fixed;inset:0;background:rgba(0,0,0,.35);display:flex;align-items:center;justify-content:center;z-index:10";
  const box = document.createElement("div");
  box.style.cssText =
    "background:#fff;border:1px solid #888;border-radius:4px;padding:14px 18px;max-width:min(720px,95vw);max-height:90vh;overflow:auto";
  const heading = document.createElement("h2");
  heading.id = "left-work-caption";
  heading.style.cssText = "margin:0 0 8px;font-size:15px";
  heading.textContent = caption;
  const intro = document.createElement("p");
  intro.textContent = text;
  const table = document.createElement("table");
  const CHOICES = [["recover", "Recover"], ["discard", "Discard"], ["later", "Later"]];
  const rows = entries.map((entry, i) => {
    const row = table.insertRow();
    row.insertCell().textContent = entry.when;
    row.insertCell().textContent = entry.files;
    const radios = CHOICES.map(([value, label]) => {
      const cell = row.insertCell();
      const name = document.createElement("label");
      const radio = document.createElement("input");
      radio.type = "radio";
      radio.name = `left-work-${i}`;
      radio.value = value;
      radio.checked = value === "later";
      radio.setAttribute("aria-label", `${label}: ${entry.when}, ${entry.files}`);
      name.append(radio, ` ${label}`);
      cell.append(name);
      return radio;
    });
    return radios;
  });
  // One tab holds one piece of work.
  rows.forEach((radios) =>
    radios[0].addEventListener("change", () => {
      for (const other of rows) if (other !== radios && other[0].checked) other[2].checked = true;
    }),
  );
  const buttons = document.createElement("div");
  buttons.style.cssText = "display:flex;gap:8px;justify-content:flex-end;margin-top:14px";
  const button = (id, label) => {
    const element = document.createElement("button");
    element.id = id;
    element.textContent = label;
    buttons.append(element);
    return element;
  };
  const discardAll = button("left-work-discard-all", "Discard all");
  const laterAll = button("left-work-later-all", "Later for all");
  const ok = button("left-work-ok", "OK");
  box.append(heading, intro, table, buttons);
  overlay.append(box);
  document.body.append(overlay);
  const focused = document.activeElement;
  ok.focus();
  return new Promise((resolve) => {
    const answer = (all) => {
      document.removeEventListener("keydown", onKey, true);
      overlay.remove();
      focused?.focus?.();
      resolve(rows.map((radios) => all ?? radios.find((radio) => radio.checked).value));
    };
    const onKey = (event) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      answer("later");
    };
    document.addEventListener("keydown", onKey, true);
    ok.addEventListener("click", () => answer(null));
    discardAll.addEventListener("click", () => answer("discard"));
    laterAll.addEventListener("click", () => answer("later"));
  });
}

// --- The editor -------------------------------------------------------------

// The classes of the core's span kinds (SpanKind), in its order.
const SPAN_CLASSES = [
  "h4-directive", "h4-label", "h4-comment", "h4-block", "h4-code", "h4-text",
  "h4-error", "h4-error", "h4-error",
];
// The symbol in the margin beside a line that would fail (a red cross) or
// warn (an amber triangle); resting the pointer on it says what it is.
class MarkSymbol extends GutterMarker {
  constructor(severity, tip) {
    super();
    this.severity = severity;
    this.tip = tip;
  }
  eq(other) {
    return other.severity === this.severity && other.tip === this.tip;
  }
  toDOM() {
    const symbol = document.createElement("span");
    symbol.className = `h4-mark-${this.severity}`;
    symbol.textContent = this.severity === "error" ? "\u2716" : "\u25B2";
    symbol.title = this.tip;
    return symbol;
  }
}
const setMarkSymbols = StateEffect.define();
const markSymbolField = StateField.define({
  create: () => RangeSet.empty,
  update(symbols, transaction) {
    let result = symbols.map(transaction.changes);
    for (const effect of transaction.effects) if (effect.is(setMarkSymbols)) result = effect.value;
    return result;
  },
});
const markGutter = gutter({
  class: "h4-mark-gutter",
  markers: (view) => view.state.field(markSymbolField),
  initialSpacer: () => new MarkSymbol("error", ""),
});

// One decoration per kind, shared by every span of it: the editor then sees
// at a glance which spans stayed as they were.
const SPAN_MARKS = SPAN_CLASSES.map((name) => Decoration.mark({ class: name }));
const setAnalysis = StateEffect.define();
const analysisField = StateField.define({
  create: () => Decoration.none,
  update(decorations, transaction) {
    let result = decorations.map(transaction.changes);
    for (const effect of transaction.effects) if (effect.is(setAnalysis)) result = effect.value;
    return result;
  },
  provide: (field) => EditorView.decorations.from(field),
});

// The editor as the page sets it up, and how it shows an analysis.
const editorExtensions = [
  editorSetup,
  analysisField,
  markSymbolField,
  markGutter,
  // Named for screen readers; a tab stop of its own, as it is anyway.
  EditorView.contentAttributes.of({ "aria-label": "Script", tabindex: "0" }),
];

let settingText = false;
const editor = new EditorView({
  parent: $("editor"),
  extensions: [
    editorExtensions,
    // Files dropped on the text are the page's drop (the document's handler
    // below opens them), never text pasted into the script.
    EditorView.domEventHandlers({
      drop(event) {
        if (!event.dataTransfer?.files?.length) return false;
        event.preventDefault();
        return true;
      },
    }),
    EditorView.updateListener.of((update) => {
      if (update.docChanged || update.selectionSet) preview?.schedule();
      if (!update.docChanged) return;
      if (!settingText && session) {
        session.session.setTextModified();
        updateNames();
      }
      scheduleAnalysis();
      keeper?.changed();
    }),
  ],
});

function getScript() {
  return editor.state.doc.toString();
}

// Replaces the editor's text as a command does: the text counts as the
// command left it, not as typed.
function showText(text) {
  settingText = true;
  try {
    // The text and its analysis in one update of the editor.
    if (!analyze(String(text))) {
      editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: String(text) } });
    }
  } finally {
    settingText = false;
  }
}

function setScript(text) {
  editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: String(text) } });
  analyze();
}

function moveCursor(line, column) {
  const doc = editor.state.doc;
  if (line < 1 || line > doc.lines) return;
  const at = doc.line(line);
  const pos = Math.min(at.from + Math.max(column - 1, 0), at.to);
  editor.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
  editor.focus();
}

function cursor() {
  const pos = editor.state.selection.main.head;
  const line = editor.state.doc.lineAt(pos);
  return { line: line.number, column: pos - line.from + 1 };
}

let session = null;
let marks = [];
let preview = null;
let strings = null;
// The project, image information and patch tools (project.js).
let project = null;

// The room meter, the failure, the colours and the marks of the editor's
// text: one trial insertion and the core's reading of each line.
// It runs once in the next frame, for the text as it stands then: a key
// press shows its room and marks in the frame that shows the key, and
// several changes within one frame make one analysis, never a stale one.
let analysisFrame = 0;
function scheduleAnalysis() {
  if (analysisFrame) return;
  analysisFrame = requestAnimationFrame(() => {
    analysisFrame = 0;
    analyze();
  });
}
function cancelAnalysis() {
  cancelAnimationFrame(analysisFrame);
  analysisFrame = 0;
}

// The marks of an analysis, their messages as text.
function marksOf(analysis) {
  return analysis.marks.map((mark) => ({
    line: mark.line,
    column: mark.column,
    editorColumn: mark.editorColumn,
    severity: mark.severity,
    message: logLineText(mark.message),
  }));
}

// What an editor shows of the analysis of its text `doc`: the colours of the
// core's spans, the marked lines and the margin's symbols.
function analysisEffects(doc, spans, marks) {
  const ranges = [];
  for (let i = 0; i + 3 < spans.length; i += 4) {
    const line = spans[i] + 1;
    if (line > doc.lines) continue;
    const at = doc.line(line);
    const from = Math.min(at.from + spans[i + 1], at.to);
    const to = Math.min(at.from + spans[i + 2], at.to);
    if (to > from) ranges.push({ from, to, value: SPAN_MARKS[spans[i + 3]] });
  }
  for (const mark of marks) {
    if (mark.line > doc.lines) continue;
    const at = doc.line(mark.line);
    ranges.push({
      from: at.from,
      to: at.from,
      value: Decoration.line({
        class: mark.severity === "warning" ? "h4-warning-line" : "h4-error-line",
        attributes: { title: `${mark.line}:${mark.column}: ${mark.severity}: ${mark.message}` },
      }),
    });
  }
  ranges.sort((a, b) => a.from - b.from || a.value.startSide - b.value.startSide);
  const builder = new RangeSetBuilder();
  for (const { from, to, value } of ranges) builder.add(from, to, value);
  // One symbol a line: an error outranks a warning; every mark's words.
  const byLine = new Map();
  for (const mark of marks) {
    if (mark.line > doc.lines) continue;
    const line = byLine.get(mark.line) ?? { severity: "warning", tips: [] };
    if (mark.severity === "error") line.severity = "error";
    line.tips.push(`${mark.severity}: ${mark.message}`);
    byLine.set(mark.line, line);
  }
  const symbols = new RangeSetBuilder();
  for (const [number, line] of [...byLine].sort((a, b) => a[0] - b[0])) {
    const at = doc.line(number).from;
    symbols.add(at, at, new MarkSymbol(line.severity, line.tips.join("\n")));
  }
  return [setAnalysis.of(builder.finish()), setMarkSymbols.of(symbols.finish())];
}

// Analyzes the editor's text, or `replacement` (which then replaces the
// editor's text in the same update); false when the analysis has to wait
// (no module yet, or a command running).
function analyze(replacement = null) {
  cancelAnalysis();
  if (!session) return false;
  if (session.busy) {
    scheduleAnalysis();
    return false;
  }
  const replacing =
    replacement === null ? null : { changes: { from: 0, to: editor.state.doc.length, insert: replacement } };
  const doc = replacing === null ? editor.state.doc : editor.state.update(replacing).newDoc;
  const analysis = session.session.analyze(doc.toString());
  $("room").textContent = logLineText(analysis.room);
  $("progress").textContent = logLineText(analysis.progress);
  $("failure").textContent = logLineText(analysis.failure);
  marks = marksOf(analysis);
  editor.dispatch({ ...replacing, effects: analysisEffects(doc, analysis.spans, marks) });
  strings?.show(analysis);
  // The replacement's own change asked for the analysis done here.
  cancelAnalysis();
  showMarks();
  // A command may have changed the image or the table the preview draws with.
  preview?.schedule();
  return true;
}

function showMarks() {
  const list = $("marks");
  list.replaceChildren();
  for (const mark of marks) {
    const row = document.createElement("li");
    row.className = mark.severity;
    // A button: reached with Tab, pressed with Enter or Space.
    const go = document.createElement("button");
    go.type = "button";
    go.textContent = `${mark.line}:${mark.column}: ${mark.severity}: ${mark.message}`;
    go.addEventListener("click", () => moveCursor(mark.line, mark.editorColumn));
    row.append(go);
    list.append(row);
  }
}

// The warm-up. The browser compiles the module's decoder and analysis, and
// the editor's code for a whole script, when they are first used: inside
// the first Decode Text, which that made twice as slow as the next. Once an
// image and a table are loaded, the page runs that work while it is idle,
// on a copy of the image (the module's warmUp) and in an editor of its own
// off the screen, one step per idle moment, so that a click waits for one
// step at most.
const whenIdle = (step) =>
  window.requestIdleCallback ? requestIdleCallback(step, { timeout: 500 }) : setTimeout(step, 50);
// Resolves when the page is idle and no command runs: a command may be
// waiting for an answer, and the module does one thing at a time.
function idle() {
  return new Promise((resolve) => {
    const step = () => (session.busy || running ? whenIdle(step) : resolve());
    whenIdle(step);
  });
}
// Resolves once the next frame has been drawn.
const drawn = () =>
  new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

// The warm-up once done, or under way; null until an image and a table are
// loaded.
let warmedUp = null;
function warmUp() {
  if (warmedUp || !session.session.romLoaded() || !session.session.tableLoaded()) return;
  // Nothing to decode yet: the next command that loads tries again. An
  // error is left to the commands, which report what they meet.
  warmedUp = warmUpSteps().then(
    (done) => {
      if (!done) warmedUp = null;
      return done;
    },
    () => false,
  );
}

// The browser's compilers make code fast in steps, as it runs again and
// again: one round of the warm-up leaves the first Decode Text still 1.7
// times as slow as the later ones, three leave it 1.4 times.
const WARM_UP_ROUNDS = 3;

async function warmUpSteps() {
  for (let round = 0; round < WARM_UP_ROUNDS; ++round) {
    await idle();
    const script = session.session.warmUp();
    if (script === null) return round > 0;
    await idle();
    const analysis = session.session.analyze(script);
    await idle();
    // As analyze() puts a decoded script into the editor, in an editor that
    // is there only until it has been drawn.
    const host = document.createElement("div");
    host.className = "h4-warm-up";
    host.setAttribute("aria-hidden", "true");
    host.style.width = `${$("editor").clientWidth}px`;
    host.style.height = `${$("editor").clientHeight}px`;
    document.body.append(host);
    const view = new EditorView({ parent: host, extensions: editorExtensions });
    try {
      const replacing = { changes: { from: 0, insert: script } };
      const doc = view.state.update(replacing).newDoc;
      view.dispatch({ ...replacing, effects: analysisEffects(doc, analysis.spans, marksOf(analysis)) });
      await drawn();
    } finally {
      view.destroy();
      host.remove();
    }
  }
  return true;
}

// --- Names, controls, storage ----------------------------------------------

function updateNames() {
  if (!session) return;
  const s = session.session;
  const loaded = s.romLoaded();
  $("rom-name").textContent = loaded ? s.romName() + (s.romModified() ? " (changed)" : "") : "no ROM";
  $("table-name").textContent = s.tableLoaded() ? s.tableName() : "no table";
  $("script-name").textContent = (s.textName() || "no file") + (s.textModified() ? " (changed)" : "");
  $("encoding").value = s.encoding();
  for (const id of ["download-rom", "download-ips", "download-bps"]) $(id).disabled = !loaded;
  project?.showName();
}

// Keeps each tab's work in the browser's storage (storage.js): the view's
// text, the image as loaded and as changed, the table and the file names.
let keeper = null;
// A command's write waits until its answer is on the screen.
const AFTER_PAINT_MS = 30;

// The storage is read while the module loads (`ready` resolves once the page
// can take the work back).
function restoreWork(ready) {
  keeper = new WorkKeeper({
    collect: (withImage = true) => {
      const work = session.session.stored(withImage);
      work.viewText = getScript();
      return work;
    },
    restore: (work) => {
      if (!work.romName && !work.tableName && !work.viewText) return;
      session.session.restore(work);
      showText(work.viewText ?? "");
      // A project restored opens again.
      project?.showName();
    },
    offer: (left) => session.offerLeftWork(left),
    warn: appendLog,
    // The time text of the window's Log lines about kept work.
    timeText: (ms) => session.module.localTimeText(Math.floor(ms / 1000)),
    busy: () => !session || session.busy,
  });
  return keeper.start(ready);
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Runs one of the window's commands and shows what it left.
let running = 0;
// `keepFiles`: the files the command saved are the caller's to hand on
// (result.downloads), not downloads.
async function run(command, file = -1, { keepFiles = false } = {}) {
  ++running;
  try {
    return await runAndShow(command, file, keepFiles);
  } finally {
    --running;
  }
}

async function runAndShow(command, file, keepFiles) {
  const romBefore = session.session.romName();
  const result = await session.run(command, file);
  if (result === null) return null;
  if (result.text !== null) {
    showText(result.text);
    // New text in the view: a download of the old one no longer stands
    // for it.
    forgetUnconfirmed("text");
  }
  if (session.session.romName() !== romBefore || !session.session.romLoaded()) forgetUnconfirmed("rom");
  if (!keepFiles) for (const { name, bytes } of result.downloads) download(bytes, name);
  updateNames();
  // showText has analyzed the new text; a command that left the text may
  // have changed what it inserts into.
  if (result.text === null) analyze();
  if (result.jump) moveCursor(result.jump.line, result.jump.column);
  followImage();
  warmUp();
  // Written once the answer is shown.
  keeper.changed({ image: true, delay: AFTER_PAINT_MS });
  return result;
}

// --- Saving --------------------------------------------------------------
//
// Where the browser has a save picker (the File System Access API), Save ROM
// file and Save TEXT DATA write through it and the page knows whether the
// file was written. Elsewhere a file can only be handed to the browser as a
// download, which may land or not (a Save As dialog cancelled, a download
// refused): the Log says it was handed over, and the work stays marked as
// changed, and kept in this browser's storage, until the user says the file
// is safe or starts new work. A cancelled or failed save changes nothing.

const hasSavePicker = () => typeof window.showSaveFilePicker === "function";

// The picker's choices for each kind of file.
const SAVE_TYPES = {
  rom: [{ description: "NES ROM image", accept: { "application/octet-stream": [".nes"] } }],
  text: [{ description: "Script", accept: { "text/plain": [".txt"] } }],
  ips: [{ description: "IPS patch", accept: { "application/octet-stream": [".ips"] } }],
  bps: [{ description: "BPS patch", accept: { "application/octet-stream": [".bps"] } }],
};

// The file the user picks to save `name` as; null when the picker was
// cancelled. Throws when the browser refuses it.
async function pickSaveFile(name, kind) {
  try {
    return await window.showSaveFilePicker({ suggestedName: name, types: SAVE_TYPES[kind] });
  } catch (error) {
    if (error?.name === "AbortError") return null;
    throw error;
  }
}

async function writeThrough(handle, bytes) {
  const writable = await handle.createWritable();
  try {
    await writable.write(bytes);
    await writable.close();
  } catch (error) {
    await writable.abort?.().catch(() => {});
    throw error;
  }
}

function notWrittenLine(name, error) {
  return `Error: '${name}' could not be written (${error?.message || error?.name || error}); nothing was saved.`;
}

// The Log lines of a save the core made under `offered` name, as the user
// named the file in the picker.
const renamed = (lines, offered, picked) =>
  offered === picked ? lines : lines.map((line) => line.replaceAll(`'${offered}'`, `'${picked}'`));

// Downloads handed to the browser and not yet confirmed, by kind ("rom",
// "text"): { name, held (the save's Log lines), script (the text saved) }.
const unconfirmed = new Map();

function showUnconfirmed() {
  for (const kind of ["rom", "text"]) {
    const pending = unconfirmed.get(kind);
    const box = $(`save-check-${kind}`);
    box.hidden = !pending;
    if (pending) {
      $(`save-check-${kind}-text`).textContent =
        `'${pending.name}' was handed to the browser as a download. Once it is safe among your files:`;
    }
  }
}

function forgetUnconfirmed(kind) {
  if (!unconfirmed.delete(kind)) return;
  showUnconfirmed();
}

function handedOverLine(name) {
  return `'${name}' was handed to the browser as a download; the work stays marked as changed until you say the file is safe.`;
}

// `name` ending in the suffix of its kind, added as the window's save
// dialog adds it to a name typed without one.
function withSuffix(name, kind) {
  const dot = name.lastIndexOf(".");
  return dot > 0 && dot < name.length - 1 ? name : `${name.replace(/\.$/, "")}.${kind}`;
}

// The name the core offers for the script (the view's file, else the
// image's name with .txt).
function scriptName() {
  const s = session.session;
  if (s.textName()) return withSuffix(s.textName(), "txt");
  const rom = s.romName();
  if (!rom) return "unnamed.txt";
  const dot = rom.lastIndexOf(".");
  return `${dot > 0 ? rom.slice(0, dot) : rom}.txt`;
}

// The browser's save of a file that a question's Yes saves before the work
// is replaced (kind "image" or "script", under the name the core offers):
// through the save picker where there is one, saved only once it was
// written; elsewhere a download, handed over without knowing whether it
// lands. The Log says what is not a save; the core says the save.
async function saveForQuestion(kind, name, bytes) {
  const type = kind === "image" ? "rom" : "text";
  const offered = withSuffix(name, type === "rom" ? "nes" : "txt");
  if (!hasSavePicker()) {
    download(bytes, offered);
    appendLog(`'${offered}' was handed to the browser as a download.`);
    return { outcome: "handed", name: offered };
  }
  let handle = null;
  try {
    handle = await pickSaveFile(offered, type);
    if (!handle) return { outcome: "cancelled", name: "" };
    await writeThrough(handle, bytes);
  } catch (error) {
    appendLog(notWrittenLine(handle?.name ?? offered, error));
    return { outcome: "failed", name: "" };
  }
  return { outcome: "saved", name: handle.name };
}

// Runs Save command `command` with its Log held; resolves to its lines and
// the file it saved (null when it saved none: the lines say why).
async function runHeld(command) {
  const held = [];
  heldLog = held;
  let result;
  try {
    result = await run(command, -1, { keepFiles: true });
  } finally {
    heldLog = null;
  }
  return { held, file: result?.downloads?.[0] ?? null };
}

async function saveRom() {
  const s = session.session;
  if (!s.romLoaded() || session.busy) {
    await run(Command.saveRom);
    return;
  }
  const name = withSuffix(s.romName(), "nes");
  if (hasSavePicker()) {
    let handle;
    try {
      handle = await pickSaveFile(name, "rom");
      if (!handle) return;
      // What Save ROM file writes: the image as it stands.
      await writeThrough(handle, s.romBytes());
    } catch (error) {
      appendLog(notWrittenLine(handle?.name ?? name, error));
      return;
    }
    const { held } = await runHeld(Command.saveRom);
    for (const line of renamed(held, s.romName(), handle.name)) appendLog(line);
    forgetUnconfirmed("rom");
    return;
  }
  download(s.romBytes(), name);
  appendLog(handedOverLine(name));
  unconfirmed.set("rom", { name });
  showUnconfirmed();
}

async function saveText() {
  const s = session.session;
  if (!s.romLoaded() || session.busy) {
    await run(Command.saveText);
    return;
  }
  const name = scriptName();
  const wasModified = s.textModified();
  let handle = null;
  if (hasSavePicker()) {
    try {
      handle = await pickSaveFile(name, "text");
    } catch (error) {
      appendLog(notWrittenLine(name, error));
      return;
    }
    if (!handle) return;
  }
  const script = getScript();
  const { held, file } = await runHeld(Command.saveText);
  if (!file) {
    // Refused: the lines say why, and nothing was written.
    for (const line of held) appendLog(line);
    return;
  }
  if (handle) {
    try {
      await writeThrough(handle, file.bytes);
    } catch (error) {
      appendLog(notWrittenLine(handle.name, error));
      if (wasModified) s.setTextModified();
      updateNames();
      return;
    }
    for (const line of renamed(held, file.name, handle.name)) appendLog(line);
    forgetUnconfirmed("text");
    return;
  }
  download(file.bytes, withSuffix(file.name, "txt"));
  appendLog(handedOverLine(withSuffix(file.name, "txt")));
  // Still changed until the user says the file is safe.
  s.setTextModified();
  updateNames();
  keeper.changed();
  unconfirmed.set("text", { name: file.name, held, script });
  showUnconfirmed();
}

// The user says the download of `kind` is safe: the save is done, as the
// window's would be.
async function confirmSaved(kind) {
  const pending = unconfirmed.get(kind);
  if (!pending || session.busy) return;
  unconfirmed.delete(kind);
  showUnconfirmed();
  if (kind === "rom") {
    const { held } = await runHeld(Command.saveRom);
    for (const line of held) appendLog(line);
    return;
  }
  for (const line of pending.held) appendLog(line);
  // The text is saved when it is still the text downloaded.
  if (getScript() === pending.script) await runHeld(Command.saveText);
}

async function readFile(file) {
  return new Uint8Array(await file.arrayBuffer());
}

async function openFile(command, file) {
  const kept = session.keep(file.name, await readFile(file));
  if (kept >= 0) await run(command, kept);
}

// "Try the demo": the demo image and its table, which the page carries
// (demo.js, web/build.mjs), opened as if picked.
async function tryDemo() {
  let kit;
  try {
    kit = await loadBundle("demo", "h4DemoKit", "the demo kit");
  } catch {
    appendLog("Error: this page was built without the demo kit.");
    return;
  }
  const { rom, table } = kit;
  const bytes = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const image = await new Response(
    new Blob([bytes(rom)]).stream().pipeThrough(new DecompressionStream("gzip")),
  ).arrayBuffer();
  await openFile(Command.openRom, new File([image], "demo.nes"));
  if (session.session.romName() === "demo.nes") await openFile(Command.openTable, new File([bytes(table)], "demo.tbl"));
}

// Insert waits here while the table it needs is being picked.
let insertAfterTable = false;

async function insert() {
  // As in the window, Insert without a table asks for one first.
  if (session.session.romLoaded() && !session.session.tableLoaded()) {
    insertAfterTable = true;
    $("table-file").click();
    return;
  }
  await run(Command.insert);
}

// Export IPS/BPS patch as a download. A patch of an image that has not
// changed since it was loaded changes nothing: a Warning line says so.
function downloadPatch(kind) {
  const s = session.session;
  if (!s.romLoaded() || session.busy) return;
  // Without a patch, the core has said why in the Log.
  const patch = kind === "ips" ? s.ipsPatch() : s.bpsPatch();
  if (patch === null) return;
  const name = withSuffix(kind === "ips" ? s.ipsPatchName() : s.bpsPatchName(), kind);
  const { romLoaded, romCurrent } = s.stored(true);
  if (romLoaded.length === romCurrent.length && sameBytes(romLoaded, romCurrent)) {
    appendLog(`Warning: The image has not changed since '${s.romName()}' was loaded: the patch '${name}' changes nothing.`);
  }
  download(patch, name);
  appendLog(`'${name}' was handed to the browser as a download.`);
  project.offerChecksums(kind, name);
}

// Dropped files, each opened as the window opens a dropped file.
async function openDropped(files) {
  // A project file opens with the files dropped with it, which it names.
  if ([...files].some((file) => isProjectFile(file.name))) {
    await project.open(files);
    return;
  }
  for (const file of [...files]) await openFile(Command.openDropped, file);
}

function onPicked(id, handler) {
  $(id).addEventListener("change", async (event) => {
    const file = event.target.files[0];
    event.target.value = "";
    if (file) await handler(file);
  });
}

// The window's shortcuts that a page may have.
const SHORTCUTS = [
  { key: "e", shift: false, button: "decode" },
  { key: "e", shift: true, button: "decode-filled" },
  { key: "i", shift: false, button: "insert-files" },
  { key: "i", shift: true, button: "insert" },
  { key: "d", shift: false, button: "download-script" },
  { key: "s", shift: false, button: "download-rom" },
];

function wireControls() {
  onPicked("rom-file", (file) => openFile(Command.openRom, file));
  onPicked("table-file", async (file) => {
    await openFile(Command.openTable, file);
    if (insertAfterTable && session.session.tableLoaded()) await run(Command.insert);
    insertAfterTable = false;
  });
  $("table-file").addEventListener("cancel", () => {
    insertAfterTable = false;
  });
  onPicked("script-file", (file) => openFile(Command.openText, file));
  // Insert TEXT data to ROM: the picked script files, in order.
  $("insert-files").addEventListener("change", async (event) => {
    const files = [...event.target.files];
    event.target.value = "";
    if (files.length === 0) return;
    const kept = [];
    for (const file of files) kept.push(session.keep(file.name, await readFile(file)));
    session.session.chooseFiles(kept.filter((id) => id >= 0));
    await run(Command.insertFiles);
  });
  $("try-demo").addEventListener("click", tryDemo);
  $("decode").addEventListener("click", () => run(Command.decode));
  $("decode-filled").addEventListener("click", () => run(Command.decodeFilled));
  $("insert").addEventListener("click", insert);
  $("download-script").addEventListener("click", saveText);
  $("download-rom").addEventListener("click", saveRom);
  $("save-check-rom-done").addEventListener("click", () => confirmSaved("rom"));
  $("save-check-text-done").addEventListener("click", () => confirmSaved("text"));
  $("download-ips").addEventListener("click", () => downloadPatch("ips"));
  $("download-bps").addEventListener("click", () => downloadPatch("bps"));
  $("clear-log").addEventListener("click", () => logPanel.replaceChildren());
  $("encoding").addEventListener("change", (event) => {
    if (session.busy) return;
    const text = session.session.setEncoding(event.target.value);
    if (text !== null) showText(text);
    updateNames();
    analyze();
    keeper.changed({ delay: AFTER_PAINT_MS });
  });

  document.addEventListener("keydown", (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || !$("question").hidden) return;
    const shortcut = SHORTCUTS.find(
      (s) => s.key === event.key.toLowerCase() && s.shift === event.shiftKey,
    );
    if (!shortcut) return;
    event.preventDefault();
    const button = $(shortcut.button);
    if (!button.disabled) button.click();
  });

  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) document.body.classList.remove("dragging");
  });
  document.addEventListener("drop", async (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    if (event.dataTransfer?.files?.length) await openDropped(event.dataTransfer.files);
  });

  // Leaving the page while anything is unsaved asks first; what is typed is
  // kept in the browser's storage all the same, before the page may go.
  window.addEventListener("beforeunload", (event) => {
    keeper.keepNow();
    if (session.session.romModified() || session.session.textModified()) {
      event.preventDefault();
      event.returnValue = "";
    }
  });
  window.addEventListener("pagehide", () => keeper.keepNow());
}

function showLoadError(message) {
  $("loading").hidden = true;
  const box = $("load-error");
  box.hidden = false;
  box.textContent = `The program could not be loaded: ${message}. Reload the page; if that does not help, build it again with bash scripts/web.sh.`;
  document.body.dataset.ready = "failed";
}

async function start() {
  let moduleReady;
  const restored = restoreWork(new Promise((resolve) => (moduleReady = resolve)));
  try {
    if (typeof window.createH4Text !== "function") throw new Error("its module (h4text.js) is missing");
    // index.html starts the module as soon as h4text.js is read, so that its
    // WebAssembly is fetched and compiled while this script is.
    const module = await (window.h4textStarting ?? window.createH4Text());
    session = new PageSession(module, {
      log: (bytes) => appendLog(logLineText(bytes)),
      ask: (text, caption, escapeCancels) => ask(logLineText(text), logLineText(caption), escapeCancels),
      askList: (text, caption, entries) =>
        askList(
          logLineText(text),
          logLineText(caption),
          entries.map(({ when, files }) => ({ when: logLineText(when), files: logLineText(files) })),
        ),
      alert: (text) => window.alert(logLineText(text)),
      save: saveForQuestion,
      readView: getScript,
    });
  } catch (error) {
    showLoadError(error?.message ?? String(error));
    return;
  }
  wireControls();
  preview = new PreviewPanel({
    getSession: () => session?.session ?? null,
    getText: getScript,
    getLine: () => cursor().line,
    lineText: (n) => (n >= 1 && n <= editor.state.doc.lines ? editor.state.doc.line(n).text : ""),
    isUtf8: () => session?.session.encoding() === "utf-8",
    moveCursor,
  });
  project = new ProjectTools({ getSession: () => session, run, log: appendLog, download });
  strings = new StringsPanel({
    getSession: () => (session && !session.busy ? session.session : null),
    getText: getScript,
    replaceText: setScript,
    moveCursor,
    log: appendLog,
    download,
    reanalyze: () => analyze(),
    withNotes: (text, number, notes) => session.module.withNotes(session.session.handle(), text, number, notes),
    poHeader: (project) => session.module.poHeader(project),
  });
  moduleReady();
  await restored;
  for (const control of document.querySelectorAll("[data-needs-module]")) control.disabled = false;
  $("loading").hidden = true;
  updateNames();
  // The analysis of the text as it stands (the room line, the strings list)
  // runs in the first frame after the controls are enabled, which draws its
  // answer: the browser compiles the module's analysis on its first use,
  // which would hold the controls back by as long again as the analysis.
  // Work put back from the storage was analyzed as it was put back.
  scheduleAnalysis();
  warmUp();
  document.body.dataset.ready = "true";
}

window.h4text = {
  getScript,
  setScript,
  marks: () => marks.map((mark) => ({ ...mark })),
  cursor,
  // The preview: its caption, and each page's canvas as pixel values of
  // ink (1) and background (0); openProfile(name, bytes) opens a profile.
  preview: () => ({
    caption: $("preview-caption").textContent,
    redraws: preview?.redraws ?? 0,
    drawnAt: preview?.drawnAt ?? 0,
    pages: preview?.shown?.pages.map((page) => ({ width: page.width, height: page.height })) ?? [],
    warnings: preview?.shown?.warnings.map((w) => ({ line: w.line, column: w.column, page: w.page })) ?? [],
  }),
  openProfile: (name, bytes) => preview.openProfile(name, new Uint8Array(bytes)),
  // No command is running (and none waits for an answer).
  idle: () => running === 0,
  unsaved: () => session !== null && (session.session.romModified() || session.session.textModified()),
  // Resolves once the work is written to the browser's storage.
  stored: () => keeper.store(),
  // Resolves to true once the warm-up after a load is done; false when none
  // has begun.
  warmedUp: () => warmedUp ?? Promise.resolve(false),
  ready: start(),
};

// The Play panel: the image as it stands in the emulator (play.js, loaded
// the first time Play is pressed: bundles.js).
let player = null;
const loadPlayer = () => loadBundle("play", "h4Play", "the emulator");

function playStatus(text) {
  $("play-status").textContent = text;
}

// The image the emulator runs (null before Play): a command that changes
// the image starts it again with the image as it stands.
let playing = null;
const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

function followImage() {
  if (!player || !playing) return;
  const bytes = session.session.romBytes();
  if (bytes && sameBytes(bytes, playing)) return;
  if (!bytes) {
    player.stop();
    player.loaded = false;
    playing = null;
    $("play-pause").disabled = true;
    $("play-reset").disabled = true;
    playStatus("The image was closed; open a ROM file and press Play.");
    return;
  }
  play({ again: true });
}

async function play({ again = false } = {}) {
  const bytes = session?.session.romBytes();
  if (!bytes) {
    playStatus("Open a ROM file first.");
    return;
  }
  playing = bytes;
  try {
    const { Player } = await loadPlayer();
    if (!player) {
      player = new Player($("play-screen"));
      player.onError = (error) => {
        playStatus(`The emulator stopped: ${error?.message ?? error}. Press Play to start again.`);
        $("play-pause").disabled = true;
        $("play-reset").disabled = true;
      };
    }
    player.play(bytes);
  } catch (error) {
    playStatus(`The image does not run: ${error?.message ?? error}`);
    return;
  }
  $("play-pause").disabled = false;
  $("play-pause").textContent = "Pause";
  $("play-reset").disabled = false;
  const modified = session.session.romModified();
  if (again) {
    // Started again by a change: the focus stays where the user works.
    playStatus(
      modified
        ? "The image changed: running it as it stands from the start, unsaved changes included."
        : "The image changed: running it as it stands from the start.",
    );
    return;
  }
  playStatus(modified ? "Running the image as it stands, unsaved changes included." : "Running the image as it stands.");
  $("play-screen").focus();
}

$("play-start").addEventListener("click", () => play());
$("play-pause").addEventListener("click", () => {
  if (!player) return;
  player.setPaused(!player.paused);
  $("play-pause").textContent = player.paused ? "Resume" : "Pause";
  if (!player.paused) $("play-screen").focus();
});
$("play-reset").addEventListener("click", () => {
  player?.reset();
  $("play-screen").focus();
});
window.h4text.player = () => player;
