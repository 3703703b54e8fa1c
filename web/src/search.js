// The editor's search (Ctrl+F, F3, Ctrl+D, the matches of the selection),
// run the first time it is needed (editor_setup.js). Its bundle takes
// CodeMirror's view and state from the page's own (web/build.mjs): one
// editor, one copy of CodeMirror's classes.
import { highlightSelectionMatches, searchKeymap } from "@codemirror/search";

globalThis.h4Search = { highlightSelectionMatches, searchKeymap };
