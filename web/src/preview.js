// The preview beside the editor: the string under the cursor as the game
// draws it, every page, through the module's TextPreview (the same core code
// as the window's panel), on canvases; what does not fit framed on its page
// with its words as the page's title. A click on a page puts the cursor on
// the character drawn there. Redrawn in the frame after each change of the
// text or the cursor.
import { logLineText } from "./session.js";

const $ = (id) => document.getElementById(id);

// Where the profile last opened is kept (its name and its bytes, one
// character a byte), to open again with the page.
const PROFILE_KEY = "h4text.previewProfile";

const NO_PROFILE =
  "No preview: a profile (.h4preview) says how the game draws its text; open one with Preview profile.";

// The column in the editor's characters of byte column `column` of `text`
// (both from 1), the line's bytes being UTF-8 or one a character.
function editorColumn(text, column, utf8) {
  if (!utf8) return column;
  let bytes = 0;
  let at = 0;
  for (const character of text) {
    if (bytes + 1 >= column) break;
    const code = character.codePointAt(0);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    at += character.length;
  }
  return at + 1;
}

export class PreviewPanel {
  // `getSession` gives the module's Session (null before it loaded),
  // `getText` the editor's text, `getLine` the cursor's line (from 1),
  // `lineText(n)` the text of line n, `isUtf8` whether the view's encoding
  // is UTF-8, `moveCursor(line, column)` puts the cursor there (columns in
  // the editor's characters).
  constructor({ getSession, getText, getLine, lineText, isUtf8, moveCursor }) {
    Object.assign(this, { getSession, getText, getLine, lineText, isUtf8, moveCursor });
    this.frame = 0;
    this.shown = null;
    this.redraws = 0;
    // When the pages were last drawn (performance.now()).
    this.drawnAt = 0;
    $("preview-profile").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      event.target.value = "";
      if (file) this.openProfile(file.name, new Uint8Array(await file.arrayBuffer()));
    });
    // The profile last opened in this browser opens again.
    const kept = this.keptProfile();
    if (kept) this.openProfile(kept.name, kept.bytes);
    this.update();
  }

  keptProfile() {
    try {
      const kept = JSON.parse(localStorage.getItem(PROFILE_KEY) ?? "null");
      if (!kept || typeof kept.name !== "string" || typeof kept.text !== "string") return null;
      return { name: kept.name, bytes: Uint8Array.from(kept.text, (c) => c.charCodeAt(0)) };
    } catch {
      return null;
    }
  }

  // Opens a profile's bytes; its errors as text (none when it opened).
  openProfile(name, bytes) {
    const session = this.getSession();
    if (!session) return ["no module"];
    const errors = Array.from(session.openProfile(name, bytes), logLineText);
    if (errors.length === 0) {
      try {
        localStorage.setItem(PROFILE_KEY, JSON.stringify({ name, text: String.fromCharCode(...bytes) }));
      } catch {
        // A browser that keeps nothing opens it again by hand.
      }
    }
    this.update();
    return errors;
  }

  schedule() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.update();
    });
  }

  update() {
    cancelAnimationFrame(this.frame);
    this.frame = 0;
    this.redraws++;
    try {
      this.draw();
    } finally {
      this.drawnAt = performance.now();
    }
  }

  draw() {
    const session = this.getSession();
    const pages = $("preview-pages");
    const caption = $("preview-caption");
    if (!session || !session.hasProfile()) {
      caption.textContent = NO_PROFILE;
      pages.replaceChildren();
      this.shown = null;
      return;
    }
    const preview = session.previewAt(this.getText(), this.getLine());
    this.shown = preview;
    if (!preview) {
      caption.textContent = session.tableLoaded()
        ? "Preview: put the cursor in a .TEXT block."
        : "Preview: no table loaded.";
      pages.replaceChildren();
      return;
    }
    const label = logLineText(preview.label) || "(no label)";
    const count = preview.pages.length;
    const warnings = preview.warnings.length;
    caption.textContent =
      `${label}: ${count} ${count === 1 ? "page" : "pages"}` +
      (warnings ? `, ${warnings} ${warnings === 1 ? "warning" : "warnings"}` : "");
    const colours = preview.colours.map((rgb) => [rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff]);
    pages.replaceChildren(
      ...preview.pages.map((page, number) => this.pageCanvas(page, number, colours, preview.warnings)),
    );
  }

  pageCanvas(page, number, colours, warnings) {
    const canvas = document.createElement("canvas");
    canvas.width = page.width;
    canvas.height = page.height;
    canvas.className = "preview-page";
    const context = canvas.getContext("2d");
    const image = context.createImageData(page.width, page.height);
    for (let at = 0; at < page.pixels.length; at++) {
      const [r, g, b] = colours[page.pixels[at]];
      image.data.set([r, g, b, 255], at * 4);
    }
    context.putImageData(image, 0, 0);
    const here = warnings.filter((warning) => warning.page === number);
    context.strokeStyle = "#e02020";
    for (const warning of here) context.strokeRect(warning.cellColumn * 8 + 0.5, warning.cellLine * 8 + 0.5, 7, 7);
    const words = here.map((warning) => `warning: ${logLineText(warning.message)}`);
    canvas.title = words.join("\n");
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", `Page ${number + 1}` + (words.length ? `; ${words.join("; ")}` : ""));
    canvas.addEventListener("click", (event) => {
      const rect = canvas.getBoundingClientRect();
      const column = Math.floor(((event.clientX - rect.left) * page.width) / rect.width / 8);
      const line = Math.floor(((event.clientY - rect.top) * page.height) / rect.height / 8);
      this.goToCell(page, column, line);
    });
    return canvas;
  }

  // Puts the cursor on the character of the page's cell (the page's first
  // for a blank cell).
  goToCell(page, column, line) {
    const cell = (line * (page.width / 8) + column) * 2;
    let [atLine, atColumn] = [page.cells[cell], page.cells[cell + 1]];
    if (!atLine) [atLine, atColumn] = [page.startLine, page.startColumn];
    this.moveCursor(atLine, editorColumn(this.lineText(atLine), atColumn, this.isUtf8()));
  }
}
