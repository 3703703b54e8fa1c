// The page's side of the module: one Session of the program, whose commands
// (the window's own) run one at a time. Shared by the page and the Node
// tests.

// The commands, numbered as the module's PageCommand.
export const Command = Object.freeze({
  openRom: 0,
  openTable: 1,
  openText: 2,
  openDropped: 3,
  decode: 4,
  decodeFilled: 5,
  saveText: 6,
  saveRom: 7,
  insert: 8,
  insertFiles: 9,
  offerLeftWork: 10,
  openProject: 11,
  applyPatch: 12,
});

// The module whose routine words a Log line's text: the one the page's
// session runs in.
let core = null;
const utf8 = new TextDecoder("utf-8", { ignoreBOM: true });

// One Log line (or message) as the core wrote it, decoded on its own as the
// window shows it (UTF-8 when it reads as UTF-8, file names, else one
// character per byte): the module's own routine decides.
export function logLineText(bytes) {
  return utf8.decode(core.logLineUtf8(bytes));
}

// `page` is the page's side of the window layer: log(bytes), ask(text,
// caption, escapeCancels) -> Promise of "yes" | "no" | "cancel",
// askList(text, caption, [{ when, files }]) -> Promise of one "recover" |
// "discard" | "later" per entry,
// alert(bytes), save(kind, name, bytes) -> Promise of { outcome: "saved" |
// "handed" | "cancelled" | "failed", name } (the browser's save of a file a
// question's Yes saves: kind "image" or "script"), readView() -> string.
export class PageSession {
  constructor(module, page) {
    this.module = module;
    core = module;
    module.h4page = page;
    this.session = new module.Session();
    this.busy = false;
  }

  // Keeps a picked file's bytes in the module; its number for run().
  keep(name, bytes) {
    return this.session.keepFile(name, bytes);
  }

  // Asks about the work that tabs which are gone left (`left`, newest
  // first: the storage's records, savedAt in milliseconds), with the
  // window's questions; resolves to one answer per record: "recover",
  // "discard" or "later". Work that holds nothing unsaved is discarded
  // without a question, by the core's rule.
  async offerLeftWork(left) {
    this.session.setLeftWork(
      left.map((work) => ({
        ...work,
        savedAt: Math.floor(work.savedAt / 1000),
        romName: work.romName ?? "",
        tableName: work.tableName ?? "",
        textName: work.textName ?? "",
        textModified: Boolean(work.textModified),
        romModified: Boolean(work.romModified),
        encoding: work.encoding ?? "latin-1",
        viewText: work.viewText ?? "",
      })),
    );
    const result = await this.run(Command.offerLeftWork);
    return result === null ? left.map(() => "later") : this.session.takeLeftWorkAnswers();
  }

  // Runs a command; resolves, once it is done (questions answered), to what
  // it left for the page: the editor's new text (or null), the files to
  // download, and where the cursor goes (or null). Null when another
  // command is still running: the module runs one at a time.
  async run(command, file = -1) {
    if (this.busy) return null;
    this.busy = true;
    try {
      await this.module.ccall("h4_run", "number", ["number", "number", "number"],
        [this.session.handle(), command, file], { async: true });
    } finally {
      this.busy = false;
    }
    return {
      text: this.session.takeViewText(),
      downloads: this.session.takeDownloads(),
      jump: this.session.takeJump(),
    };
  }
}
