// The strings list below the editor (every string of the script with its
// id, original, translation, bytes, room and status, filtered and sorted as
// the window's list is, by the core), and the strings' exchange with
// spreadsheets (CSV, TSV) and translation platforms (PO), and the
// comparison with another image or a patch.
import { Buffer } from "buffer";
import { po } from "gettext-parser";

// The PO parser and compiler use Node's Buffer, which a page lacks.
globalThis.Buffer ??= Buffer;

// The list's columns, numbered as the module's StringsColumn.
const COLUMNS = [
  { name: "#", key: "number" },
  { name: "ID", key: "id" },
  { name: "Original", key: "original" },
  { name: "Translation", key: "translation" },
  { name: "Bytes", key: "bytes" },
  { name: "Room", key: "room" },
  { name: "Status", key: "status" },
];

export const STATUSES = ["not translated", "translated", "marked done", "does not fit", "glossary"];

const $ = (id) => document.getElementById(id);

// The name of a file without its folder and its last extension.
function baseName(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

function formatOf(name) {
  const dot = name.lastIndexOf(".");
  const extension = dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
  return ["csv", "tsv", "po"].includes(extension) ? extension : null;
}

// The PO file of `rows` (stringRows): one entry a string, msgctxt its id,
// msgid the original, msgstr the translation, where it lies, its room and
// its notes as extracted comments. A string with no original (nothing to
// translate) has no entry.
// Now as a PO header dates a revision: "2027-01-04 09:30+0000".
function revisionDate(now = new Date()) {
  const two = (n) => String(n).padStart(2, "0");
  const offset = -now.getTimezoneOffset();
  const sign = offset < 0 ? "-" : "+";
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())} ${two(now.getHours())}:${two(now.getMinutes())}` +
    `${sign}${two(Math.floor(Math.abs(offset) / 60))}${two(Math.abs(offset) % 60)}`;
}

export function writePo(rows, project) {
  const translations = { "": { "": { msgid: "", msgstr: [""] } } };
  for (const row of rows) {
    if (row.original === "") continue;
    let extracted = "";
    if (row.address !== "") {
      extracted = `address ${row.address}`;
      if (row.room !== "") extracted += `, room ${row.room} bytes`;
    }
    if (row.notes !== "") extracted += (extracted ? "\n" : "") + row.notes;
    const entry = { msgctxt: row.id, msgid: row.original, msgstr: [row.translation] };
    if (extracted) entry.comments = { extracted };
    translations[row.id] ??= {};
    translations[row.id][row.original] = entry;
  }
  return po.compile({
    charset: "utf-8",
    headers: {
      "Project-Id-Version": project,
      "PO-Revision-Date": revisionDate(),
      "Last-Translator": "",
      "Language-Team": "",
      Language: "",
      "MIME-Version": "1.0",
      "Content-Type": "text/plain; charset=UTF-8",
      "Content-Transfer-Encoding": "8bit",
      "X-Generator": "h4text",
    },
    translations,
  }, { foldLength: 0 });
}

// The rows of the PO file `bytes` for importRows: each entry's context (its
// id), msgid, msgstr, whether it is fuzzy, and the line of its msgctxt (or
// msgid) as where it stands. A file that names no character set is UTF-8.
// Throws when the file is not PO, or not UTF-8.
export function readPo(bytes) {
  const parsed = po.parse(Buffer.from(bytes), { defaultCharset: "utf-8", validation: false });
  const text = new TextDecoder().decode(bytes);
  const lines = text.split("\n");
  // The lines that begin an entry's context or id, in order.
  const starts = [];
  lines.forEach((line, n) => {
    if (/^msgctxt\s/.test(line)) starts.push({ n: n + 1, context: true });
    else if (/^msgid\s/.test(line)) {
      if (starts.length && starts[starts.length - 1].context && starts[starts.length - 1].n === n) return;
      starts.push({ n: n + 1, context: false });
    }
  });
  const rows = [];
  let entry = 0;
  for (const [context, messages] of Object.entries(parsed.translations)) {
    for (const [msgid, message] of Object.entries(messages)) {
      const where = starts[entry++]?.n ?? 0;
      if (context === "" && msgid === "") continue; // the header
      const flags = message.comments?.flag ?? "";
      rows.push({
        id: context,
        original: msgid,
        translation: (message.msgstr ?? [""])[0] ?? "",
        fuzzy: /(^|[\s,])fuzzy([\s,]|$)/.test(flags),
        where,
      });
    }
  }
  return rows;
}

// `hooks`: getSession() -> the module's Session or null, getText() -> the
// editor's text, replaceText(text) -> the editor's text replaced in one
// undoable edit, moveCursor(line, column), log(line), download(bytes,
// name), reanalyze() -> a new analysis of the editor's text, withNotes(text,
// number, notes) -> the text with string `number`'s notes set (the core's,
// as the window's list keeps them), or null when it stays as it is.
export class StringsPanel {
  constructor(hooks) {
    this.hooks = hooks;
    this.analysis = 0;
    this.strings = [];
    this.column = 0;
    this.descending = false;
    this.shown = [];
    // The number of the string chosen last (a click on its row), whose notes
    // the note field shows; 0 for none.
    this.chosen = 0;
    const head = $("strings-head");
    COLUMNS.forEach((column, n) => {
      const cell = document.createElement("th");
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = column.name;
      button.addEventListener("click", () => this.sortBy(n));
      cell.append(button);
      cell.scope = "col";
      head.append(cell);
    });
    $("strings-filter").addEventListener("input", () => this.render());
    $("strings-status").addEventListener("change", () => this.render());
    $("strings-panel").addEventListener("toggle", () => this.render());
    $("strings-export-csv").addEventListener("click", () => this.exportAs("csv"));
    $("strings-export-tsv").addEventListener("click", () => this.exportAs("tsv"));
    $("strings-export-po").addEventListener("click", () => this.exportAs("po"));
    this.onPicked("strings-import", (file, bytes) => this.importFile(file.name, bytes));
    this.onPicked("strings-compare", (file, bytes) => this.compare(file.name, bytes));
    // A note is kept once typed (Enter, or leaving the field), as a
    // "; @note: " line above the string's .TEXT line; " / " breaks lines.
    $("strings-note").addEventListener("change", () => this.keepNote());
    $("compare-close").addEventListener("click", () => {
      $("compare").hidden = true;
    });
  }

  onPicked(id, handler) {
    const input = $(id);
    input.addEventListener("change", async () => {
      const file = input.files[0];
      if (!file) return;
      const bytes = new Uint8Array(await file.arrayBuffer());
      input.value = "";
      handler(file, bytes);
    });
  }

  // The strings of a new analysis of the editor's text.
  show(analysis) {
    this.analysis = analysis.stringsAnalysis;
    this.strings = analysis.strings;
    this.render();
  }

  sortBy(column) {
    this.descending = this.column === column ? !this.descending : false;
    this.column = column;
    this.render();
  }

  // The rows as the filter and the order keep them, drawn while the panel
  // is open.
  render() {
    const session = this.hooks.getSession();
    if (!session) return;
    const status = $("strings-status").value;
    let shown = session.shownStrings(this.analysis, $("strings-filter").value, status ? [status] : [],
      this.column, this.descending);
    if (shown === null) {
      // A later analysis (another text) holds the module's list.
      this.hooks.reanalyze();
      return;
    }
    this.shown = Array.from(shown, (at) => this.strings[at]);
    $("strings-count").textContent = `${this.shown.length} of ${this.strings.length} strings`;
    COLUMNS.forEach((column, n) => {
      const cell = $("strings-head").children[n];
      cell.setAttribute("aria-sort", n !== this.column ? "none" : this.descending ? "descending" : "ascending");
    });
    if (!$("strings-panel").open) return;
    const body = $("strings-body");
    const rows = this.shown.map((entry) => {
      const row = document.createElement("tr");
      row.className = entry.status.replace(/ /g, "-");
      row.tabIndex = 0;
      for (const { key } of COLUMNS) {
        const cell = document.createElement("td");
        const value = entry[key];
        cell.textContent = key === "room" && value < 0 ? "" : String(value);
        if (key === "status" && entry.problem) cell.title = entry.problem;
        row.append(cell);
      }
      if (entry.number === this.chosen) row.classList.add("chosen");
      const go = () => {
        this.choose(entry, row);
        this.hooks.moveCursor(entry.textLine + 1, Number.MAX_SAFE_INTEGER);
      };
      row.addEventListener("click", go);
      row.addEventListener("keydown", (event) => {
        if (event.key === "Enter") go();
      });
      return row;
    });
    body.replaceChildren(...rows);
  }

  choose(entry, row) {
    this.chosen = entry.number;
    const note = $("strings-note");
    note.disabled = false;
    note.value = entry.notes.replace(/\n/g, " / ");
    for (const other of $("strings-body").children) other.classList.remove("chosen");
    row.classList.add("chosen");
  }

  keepNote() {
    const session = this.hooks.getSession();
    if (!session || this.chosen === 0) return;
    const notes = $("strings-note").value.replace(/ \/ /g, "\n").trim();
    const noted = this.hooks.withNotes(this.hooks.getText(), this.chosen, notes);
    if (noted !== null) this.hooks.replaceText(noted);
  }

  exportAs(format) {
    const session = this.hooks.getSession();
    if (!session) return;
    const text = this.hooks.getText();
    const name = `${baseName(session.romName() || "strings")}.${format}`;
    let bytes;
    let count;
    if (format === "po") {
      const rows = session.stringRows(text);
      if (rows === null) return;
      bytes = writePo(rows, baseName(session.romName()));
      count = rows.length;
    } else {
      const table = session.stringTable(text, format === "tsv");
      if (table === null) return;
      ({ bytes, count } = table);
    }
    this.hooks.download(bytes, name);
    this.hooks.log(`Exported: ${count} strings to '${name}'.`);
  }

  importFile(name, bytes) {
    const session = this.hooks.getSession();
    if (!session) return;
    const format = formatOf(name);
    if (format === null) {
      this.hooks.log(`Error: '${name}' is not a .csv, .tsv or .po file.`);
      return;
    }
    const text = this.hooks.getText();
    let replaced;
    if (format === "po") {
      let rows;
      try {
        rows = readPo(bytes);
      } catch (error) {
        this.hooks.log(`Error: Could not read the PO file '${name}': ${error?.message ?? error}.`);
        return;
      }
      replaced = session.importRows(text, name, rows);
    } else {
      replaced = session.importTable(text, name, bytes, format === "tsv");
    }
    if (replaced !== null) this.hooks.replaceText(replaced);
  }

  compare(name, bytes) {
    const session = this.hooks.getSession();
    if (!session) return;
    const text = session.compareWith(name, bytes);
    if (text === null) return;
    $("compare-caption").textContent = `Compared with '${name}'`;
    $("compare-list").textContent = text;
    $("compare").hidden = false;
  }
}
