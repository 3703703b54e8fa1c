// The strings' exchange with translation platforms: PO files (gettext),
// written and read by gettext-parser. A bundle of its own (po.js), loaded
// the first time a PO file is exported or imported: the parser and the
// parts of Node it brings would weigh on every load of the page.
import { Buffer } from "buffer";
import { po } from "gettext-parser";

// The PO parser and compiler use Node's Buffer, which a page lacks.
globalThis.Buffer ??= Buffer;

// The PO file of `rows` (stringRows): `header` (the module's poHeader, the
// window's own), then one entry a string, msgctxt its id, msgid the
// original, msgstr the translation, where it lies, its room and its notes
// as extracted comments. A string with no original (nothing to translate)
// has no entry.
function writePo(rows, header) {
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
  const text = po.compile({
    charset: "utf-8",
    headers: header,
    translations,
  }, { foldLength: 0 }).toString("utf8");
  // The package writes the charset of the Content-Type in small letters,
  // whatever it was given: the header keeps the module's words (the first
  // such line is the header's, which comes first).
  const contentType = header["Content-Type"];
  return Buffer.from(text.replace(/^"Content-Type: [^"\n]*\\n"$/m, () => `"Content-Type: ${contentType}\\n"`), "utf8");
}

// The rows of the PO file `bytes` for importRows: each entry's context (its
// id), msgid, msgstr, whether it is fuzzy, and the line of its msgctxt (or
// msgid) as where it stands. A file that names no character set is UTF-8.
// Throws when the file is not PO, or not UTF-8.
function readPo(bytes) {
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

globalThis.h4Po = { writePo, readPo };
