// The editor's extensions: what a script editor needs of CodeMirror's basic
// setup (line numbers, the undo history, search with Ctrl+F, selections,
// the usual keys) and nothing the page does not use (folding, bracket
// matching and closing, completion, a language and its indentation: the
// script's colours come from the core's own reading of each line).
import {
  crosshairCursor,
  drawSelection,
  dropCursor,
  highlightActiveLine,
  highlightActiveLineGutter,
  highlightSpecialChars,
  keymap,
  lineNumbers,
  rectangularSelection,
} from "@codemirror/view";
import { EditorSelection, EditorState, findClusterBreak } from "@codemirror/state";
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
import { highlightSelectionMatches, searchKeymap } from "@codemirror/search";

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
  highlightSelectionMatches(),
  keymap.of([...searchKeymap, ...historyKeymap, ...editingKeymap]),
];
