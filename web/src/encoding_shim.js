// What the PO parser (gettext-parser) takes from the encoding package, for
// the page's bundle: the page reads and writes UTF-8 PO files (as
// translation platforms write them) and no other character set, so the
// tables of every other set stay out of the bundle.
import { Buffer } from "buffer";

export default {
  convert(text, to, from = "utf-8") {
    const name = (charset) => String(charset).toLowerCase().replace(/[^a-z0-9]/g, "");
    if (!["utf8", "ascii", "usascii"].includes(name(from)) || !["utf8"].includes(name(to))) {
      throw new Error(`the character set ${from} is not read here: save the file as UTF-8`);
    }
    return Buffer.from(text);
  },
};
