// Highlighting of the script format: directives, labels, comments (outside a
// text block, lines beginning with ; { } or //), number arguments and [$HH]
// codes inside text blocks.
import { HighlightStyle, StreamLanguage, syntaxHighlighting } from "@codemirror/language";
import { tags } from "@lezer/highlight";

const DIRECTIVE = /^\.(start-text|end-text|ptrlist|pointer|text|endt)/i;
const LABEL = /^_label_[^:\s]*:?/i;
const CODE = /^\[\$[0-9a-f]{2}\]/i;

const scriptParser = {
  name: "h4script",
  startState: () => ({ inBlock: false, directive: null }),
  copyState: (state) => ({ ...state }),
  token(stream, state) {
    if (stream.sol()) {
      state.directive = null;
      stream.eatSpace();
      if (stream.eol()) return null;
      const directive = stream.match(DIRECTIVE);
      if (directive) {
        const word = directive[1].toLowerCase();
        if (word === "text") state.inBlock = true;
        if (word === "endt") state.inBlock = false;
        state.directive = word;
        return "keyword";
      }
      if (stream.match(LABEL)) return "labelName";
      if (!state.inBlock && (stream.match(/^[;{}]/, false) || stream.match("//", false))) {
        stream.skipToEnd();
        return "comment";
      }
    }
    if (state.directive) {
      if (stream.eatSpace() || stream.eat("=")) return null;
      if (stream.match(/^\$?(0x)?[0-9a-f]+\b/i)) return "number";
      stream.match(/^\S+/);
      return state.directive === "pointer" ? "labelName" : null;
    }
    if (state.inBlock) {
      if (stream.match(CODE)) return "escape";
      if (!stream.match(/^[^[]+/)) stream.next();
      return "string";
    }
    stream.skipToEnd();
    return null;
  },
};

const scriptStyle = HighlightStyle.define([
  { tag: tags.keyword, color: "#7a1fa2", fontWeight: "bold" },
  { tag: tags.labelName, color: "#0b5cad" },
  { tag: tags.comment, color: "#7d6a3a", fontStyle: "italic" },
  { tag: tags.number, color: "#16794a" },
  { tag: tags.escape, color: "#b3261e", fontWeight: "bold" },
  { tag: tags.string, color: "#1b1b1b" },
]);

export function scriptLanguage() {
  return [StreamLanguage.define(scriptParser), syntaxHighlighting(scriptStyle)];
}
