// The strings list below the editor (every string of the script with its
// id, original, translation, bytes, room and status, filtered and sorted as
// the window's list is, by the core), and the strings' exchange with
// spreadsheets (CSV, TSV) and translation platforms (PO), and the
// comparison with another image or a patch.
import { loadBundle } from "./bundles.js";

// The PO files' reader and writer (po.js), loaded when first used.
const loadPo = () => loadBundle("po", "h4Po", "the PO support");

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

export const STATUSES = [
  "not translated",
  "translated",
  "marked done",
  "does not fit",
  "glossary",
  "nothing to translate",
];

const $ = (id) => document.getElementById(id);

// The name of a file without its folder and its last extension.
function baseName(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

// `hooks`: getSession() -> the module's Session or null, getText() -> the
// editor's text, replaceText(text) -> the editor's text replaced in one
// undoable edit, moveCursor(line, column), log(line), download(bytes,
// name), reanalyze() -> a new analysis of the editor's text, withNotes(text,
// number, notes) -> the text with string `number`'s notes set (the core's,
// as the window's list keeps them), or null when it stays as it is,
// poHeader(project) -> the header fields of a PO file of `project` made now
// (the core's, as the window's PO files have it).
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

  // The PO reader and writer, or null (the Log says why) when they cannot
  // be loaded.
  async poFiles() {
    try {
      return await loadPo();
    } catch (error) {
      this.hooks.log(`Error: PO files cannot be read or written here: ${error?.message ?? error}.`);
      return null;
    }
  }

  async exportAs(format) {
    const po = format === "po" ? await this.poFiles() : null;
    if (format === "po" && !po) return;
    const session = this.hooks.getSession();
    if (!session) return;
    const text = this.hooks.getText();
    const name = `${baseName(session.romName() || "strings")}.${format}`;
    let bytes;
    let count;
    if (format === "po") {
      const rows = session.stringRows(text);
      if (rows === null) return;
      bytes = po.writePo(rows, this.hooks.poHeader(baseName(session.romName())));
      count = rows.length;
    } else {
      const table = session.stringTable(text, name);
      if (table === null) return;
      ({ bytes, count } = table);
    }
    this.hooks.download(bytes, name);
    session.exportedStrings(name, count);
  }

  async importFile(name, bytes) {
    const session = this.hooks.getSession();
    if (!session) return;
    // The module names the kinds of file, and words every Log line.
    const format = session.stringsFileFormat(name);
    if (format === null) return;
    const po = format === "po" ? await this.poFiles() : null;
    if (format === "po" && !po) return;
    const text = this.hooks.getText();
    let replaced;
    if (format === "po") {
      let rows;
      try {
        rows = po.readPo(bytes);
      } catch (error) {
        session.poNotRead(name, String(error?.message ?? error));
        return;
      }
      replaced = session.importRows(text, name, rows);
    } else {
      replaced = session.importTable(text, name, bytes);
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
