// @codemirror/view in search.js's bundle: the page's own (editor_setup.js).
export const { getDialog, showDialog, EditorView, Decoration, ViewPlugin, showPanel, runScopeHandlers, getPanel } =
  globalThis.h4CodeMirror.view;
