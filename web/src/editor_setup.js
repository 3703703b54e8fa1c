// The editor's extensions: what a script editor needs of CodeMirror's basic
// setup (line numbers, the undo history, search with Ctrl+F, selections,
// the usual keys) and nothing the page does not use (folding, bracket
// matching and closing, completion, a language and its indentation: the
// script's colours come from the core's own reading of each line). The
// search is a bundle of its own (search.js), run on its first key or the
// first selection the user makes.
import {
  crosshairCursor,
  Decoration,
  drawSelection,
  dropCursor,
  EditorView,
  getDialog,
  getPanel,
  highlightActiveLine,
  highlightActiveLineGutter,
  highlightSpecialChars,
  keymap,
  lineNumbers,
  rectangularSelection,
  runScopeHandlers,
  showDialog,
  showPanel,
  ViewPlugin,
} from "@codemirror/view";
import {
  CharCategory,
  codePointAt,
  codePointSize,
  combineConfig,
  Compartment,
  EditorSelection,
  EditorState,
  Facet,
  findClusterBreak,
  fromCodePoint,
  Prec,
  RangeSetBuilder,
  StateEffect,
  StateField,
} from "@codemirror/state";
import {
  copyLineDown,
  copyLineUp,
  cursorCharLeft,
  cursorCharRight,
  cursorDocEnd,
  cursorDocStart,
  cursorGroupLeft,
  cursorGroupRight,
  cursorLineBoundaryBackward,
  cursorLineBoundaryForward,
  cursorLineDown,
  cursorLineUp,
  cursorPageDown,
  cursorPageUp,
  deleteGroupBackward,
  deleteGroupForward,
  deleteLine,
  history,
  historyKeymap,
  insertNewline,
  moveLineDown,
  moveLineUp,
  selectAll,
  selectCharLeft,
  selectCharRight,
  selectDocEnd,
  selectDocStart,
  selectGroupLeft,
  selectGroupRight,
  selectLine,
  selectLineBoundaryBackward,
  selectLineBoundaryForward,
  selectLineDown,
  selectLineUp,
  selectPageDown,
  selectPageUp,
  simplifySelection,
} from "@codemirror/commands";
import { loadBundle } from "./bundles.js";

// Deletes the selection, or the character before (after) the cursor, a line
// break included. (CodeMirror's own deletes also take whole indentation
// units, which needs its language package; a script has no indentation.)
function deleteByChar(view, forward) {
  const { state } = view;
  const edit = state.changeByRange((range) => {
    let { from, to } = range;
    if (from === to) {
      const line = state.doc.lineAt(from);
      const at = from - line.from;
      if (forward) {
        to = at === line.length ? Math.min(from + 1, state.doc.length) : line.from + findClusterBreak(line.text, at, true);
      } else {
        from = at === 0 ? Math.max(from - 1, 0) : line.from + findClusterBreak(line.text, at, false);
      }
    }
    return { changes: { from, to }, range: EditorSelection.cursor(from) };
  });
  if (edit.changes.empty) return false;
  view.dispatch(state.update(edit, { scrollIntoView: true, userEvent: forward ? "delete.forward" : "delete.backward" }));
  return true;
}
const deleteCharBackward = (view) => deleteByChar(view, false);
const deleteCharForward = (view) => deleteByChar(view, true);

// CodeMirror's standard keys, but Enter: a new line begins at its start (the
// blanks a line begins with are its text, never indentation to copy).
const editingKeymap = [
  { key: "ArrowLeft", run: cursorCharLeft, shift: selectCharLeft, preventDefault: true },
  { key: "Mod-ArrowLeft", mac: "Alt-ArrowLeft", run: cursorGroupLeft, shift: selectGroupLeft, preventDefault: true },
  { key: "ArrowRight", run: cursorCharRight, shift: selectCharRight, preventDefault: true },
  { key: "Mod-ArrowRight", mac: "Alt-ArrowRight", run: cursorGroupRight, shift: selectGroupRight, preventDefault: true },
  { key: "ArrowUp", run: cursorLineUp, shift: selectLineUp, preventDefault: true },
  { key: "ArrowDown", run: cursorLineDown, shift: selectLineDown, preventDefault: true },
  { key: "PageUp", run: cursorPageUp, shift: selectPageUp },
  { key: "PageDown", run: cursorPageDown, shift: selectPageDown },
  { key: "Home", run: cursorLineBoundaryBackward, shift: selectLineBoundaryBackward, preventDefault: true },
  { key: "Mod-Home", run: cursorDocStart, shift: selectDocStart },
  { key: "End", run: cursorLineBoundaryForward, shift: selectLineBoundaryForward, preventDefault: true },
  { key: "Mod-End", run: cursorDocEnd, shift: selectDocEnd },
  { key: "Enter", run: insertNewline, shift: insertNewline },
  { key: "Mod-a", run: selectAll },
  { key: "Backspace", run: deleteCharBackward, shift: deleteCharBackward, preventDefault: true },
  { key: "Delete", run: deleteCharForward, preventDefault: true },
  { key: "Mod-Backspace", mac: "Alt-Backspace", run: deleteGroupBackward, preventDefault: true },
  { key: "Mod-Delete", mac: "Alt-Delete", run: deleteGroupForward, preventDefault: true },
  { key: "Alt-ArrowUp", run: moveLineUp },
  { key: "Alt-ArrowDown", run: moveLineDown },
  { key: "Shift-Alt-ArrowUp", run: copyLineUp },
  { key: "Shift-Alt-ArrowDown", run: copyLineDown },
  { key: "Shift-Mod-k", run: deleteLine },
  { key: "Alt-l", mac: "Ctrl-l", run: selectLine },
  { key: "Escape", run: simplifySelection },
];

// A byte that is no UTF-8 character, held in the text as U+DC80 to U+DCFF
// (the core's escape of it), shown as its value: a browser would draw the
// lone surrogate as a replacement character. Other special characters as
// CodeMirror shows them.
function rawByte(code, description, placeholder) {
  const shown = document.createElement("span");
  if (code < 0xdc80 || code > 0xdcff) {
    shown.className = "cm-specialChar";
    shown.textContent = placeholder;
    shown.title = description ?? `\\u${code.toString(16)}`;
    return shown;
  }
  const value = (code - 0xdc00).toString(16).toUpperCase();
  shown.className = "h4-raw-byte";
  shown.textContent = `<${value}>`;
  shown.title = `The byte 0x${value}, which is no UTF-8 character`;
  return shown;
}

// What search.js takes of CodeMirror (shared_view.js, shared_state.js).
globalThis.h4CodeMirror = {
  view: { getDialog, showDialog, EditorView, Decoration, ViewPlugin, showPanel, runScopeHandlers, getPanel },
  state: {
    codePointAt,
    fromCodePoint,
    codePointSize,
    EditorSelection,
    Facet,
    combineConfig,
    CharCategory,
    StateEffect,
    StateField,
    RangeSetBuilder,
    Prec,
    EditorState,
    findClusterBreak,
  },
};

// The search's place in the editor: until search.js has run, its keys and
// the user's first selection run it, then hand over to it.
const searchSlot = new Compartment();
let searchExtension = null;

function startSearch(view) {
  return loadBundle("search", "h4Search", "the search").then((search) => {
    searchExtension ??= [search.highlightSelectionMatches(), keymap.of(search.searchKeymap)];
    if (searchSlot.get(view.state) === searchPlaceholder) {
      view.dispatch({ effects: searchSlot.reconfigure(searchExtension) });
    }
    return search;
  });
}

// The key pressed again once the search is in: its command, as the
// search's own keys give it. Escape only closes the search's panel, which
// is not open before.
function searchKey(key) {
  const later = (shift) => (view) => {
    startSearch(view)
      .then((search) => {
        const binding = search.searchKeymap.find((entry) => entry.key === key);
        const command = shift ? binding.shift : binding.run;
        if (command) command(view);
      })
      .catch((error) => console.error(error));
    return true;
  };
  return { key, run: later(false), shift: later(true) };
}

const searchPlaceholder = [
  keymap.of(["Mod-f", "F3", "Mod-g", "Mod-Shift-l", "Mod-Alt-g", "Mod-d"].map(searchKey)),
  EditorView.updateListener.of((update) => {
    const chosen = update.transactions.some((transaction) => transaction.isUserEvent("select"));
    if (chosen && !update.state.selection.main.empty) startSearch(update.view).catch((error) => console.error(error));
  }),
];

export const editorSetup = [
  lineNumbers(),
  highlightActiveLineGutter(),
  highlightSpecialChars({ addSpecialChars: /[\udc80-\udcff]/, render: rawByte }),
  history(),
  drawSelection(),
  dropCursor(),
  EditorState.allowMultipleSelections.of(true),
  rectangularSelection(),
  crosshairCursor(),
  highlightActiveLine(),
  searchSlot.of(searchPlaceholder),
  keymap.of([...historyKeymap, ...editingKeymap]),
];
