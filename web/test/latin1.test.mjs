// The editor's text <-> the script's bytes.
import assert from "node:assert/strict";
import { test } from "node:test";
import { bytesToText, logLineText, textToBytes } from "../src/latin1.js";

test("every byte value survives bytes -> text -> bytes when lines end in CR LF", () => {
  const bytes = new Uint8Array(256 * 3);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = i % 256 === 10 || i % 256 === 13 ? 65 : i % 256;
  bytes.set([13, 10], 100);
  const text = bytesToText(bytes);
  assert.equal(text.length, bytes.length);
  assert.equal(text.charCodeAt(200), 200);
  assert.deepEqual(textToBytes(text), bytes);
});

test("text -> bytes", () => {
  const cases = [
    { text: "", bytes: [] },
    { text: "a\nb", bytes: [0x61, 13, 10, 0x62] },
    { text: "a\r\nb\rc\n", bytes: [0x61, 13, 10, 0x62, 13, 10, 0x63, 13, 10] },
    { text: "\u00e9\u00ff\u0000", bytes: [0xe9, 0xff, 0x00] },
    { text: "\u20ac", bytes: null },
    { text: "ok\n\u0100", bytes: null },
    { text: "\ud83d\ude00", bytes: null },
  ];
  for (const { text, bytes } of cases) {
    const result = textToBytes(text);
    assert.deepEqual(result === null ? null : [...result], bytes, JSON.stringify(text));
  }
});

test("Log lines read as UTF-8 when they are, else one character per byte", () => {
  assert.equal(logLineText(new Uint8Array([0x2f, 0xc3, 0xa9])), "/\u00e9");
  assert.equal(logLineText(new Uint8Array([0x27, 0xa7, 0x27])), "'\u00a7'");
});
