// @codemirror/state in search.js's bundle: the page's own (editor_setup.js).
export const {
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
} = globalThis.h4CodeMirror.state;
