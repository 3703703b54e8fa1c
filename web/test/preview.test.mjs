// The demo's preview profile (examples/demo.h4preview) draws every string as
// the demo cartridge does: for each pointed string, each page the companion's
// preview draws has the same pixels, as ink and background, as the
// cartridge's text box in an emulator (jsnes), page after page.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";
import { describe, test } from "node:test";
import { Cartridge, TEXT_COLUMN, TEXT_LINES, TEXT_ROW, TEXT_WIDTH } from "./nes_screen.mjs";
import { cliOutput, demoRom, demoTable, read, runCli, tempDir } from "./support.mjs";

const profile = path.join(path.dirname(fileURLToPath(import.meta.url)), "../../examples/demo.h4preview");

// An 8-bit indexed PNG (what the companion writes) as its pixel indices.
function readIndexedPng(bytes) {
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.subarray(at + 4, at + 8).toString("latin1");
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([body[8], body[9], body[12]], [8, 3, 0], "8 bits, a palette, no interlace");
    }
    if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; x++) {
      const value = raw[y * (width + 1) + 1 + x];
      const left = x > 0 ? pixels[y * width + x - 1] : 0;
      const up = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const upLeft = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * width + x] = (value + predicted) & 0xff;
    }
  }
  return { width, height, pixels };
}

// The script's blocks in order (the label before each) and its pointers.
function scriptShape(script) {
  const labels = [];
  const pointers = [];
  let label = "";
  for (const line of script.split(/\r?\n/)) {
    const trimmed = line.trim();
    if (/^\.POINTER\s/i.test(trimmed)) pointers.push(trimmed.split(/\s+/)[1]);
    else if (/^_Label_/i.test(trimmed)) label = trimmed.split(":")[0].split(/\s+/)[0];
    else if (/^\.TEXT/i.test(trimmed)) {
      labels.push(label);
      label = "";
    }
  }
  return { labels, pointers };
}

const PAGE_WIDTH = TEXT_WIDTH * 8;
const PAGE_HEIGHT = TEXT_LINES * 8;
const GAP = 8;
const GREY = 4;

// The pages of the sheet's row `row`, each as PAGE_WIDTH * PAGE_HEIGHT
// indices; a page that is all the sheet's grey is none.
function sheetPages(sheet, row) {
  const pages = [];
  const top = GAP + row * (PAGE_HEIGHT + GAP);
  for (let left = GAP; left + PAGE_WIDTH <= sheet.width; left += PAGE_WIDTH + GAP) {
    if (sheet.pixels[top * sheet.width + left] === GREY) break;
    const page = new Uint8Array(PAGE_WIDTH * PAGE_HEIGHT);
    for (let y = 0; y < PAGE_HEIGHT; y++) {
      for (let x = 0; x < PAGE_WIDTH; x++) page[y * PAGE_WIDTH + x] = sheet.pixels[(top + y) * sheet.width + left + x];
    }
    pages.push(page);
  }
  return pages;
}

// Where the cartridge's box and the preview's page differ (ink or
// background), as "line L column C" of the tiles that differ.
function differences(cart, page) {
  const screen = cart.screen;
  const background = screen[0]; // the screen's top left corner is blank
  const cells = new Set();
  for (let y = 0; y < PAGE_HEIGHT; y++) {
    for (let x = 0; x < PAGE_WIDTH; x++) {
      const inkOnScreen = screen[(TEXT_ROW * 8 + y) * 256 + TEXT_COLUMN * 8 + x] !== background;
      const inkInPreview = page[y * PAGE_WIDTH + x] !== 0;
      if (inkOnScreen !== inkInPreview) cells.add(`line ${(y >> 3) + 1} column ${(x >> 3) + 1}`);
    }
  }
  return [...cells];
}

// Translations over several pages, with the breaks the box must make: a
// word longer than a line, a line filled to its last column before a blank,
// two blanks, names ([Hero]) and two-character codes (". ", ", ").
const EDITS = {
  "Welcome to Halcyra, [Hero].":
    "The harbour of Halcyra sleeps under a grey sky while the gulls circle the masts. " +
    "Old Maren mends her nets by the lighthouse and hums a song about the drowned bells. " +
    "Ask her about the northern isles, [Hero]; she knows every current.",
  Buy: "Supercalifragilisticexpialidocious words break where the line ends.",
  Sell:
    "abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxy  z and on, two  blanks. " +
    "The merchant counts every coin twice, then once more, and still the sum is wrong; " +
    "he sighs, and starts again.",
  Leave: "[Hero][Hero][Hero][Hero][Hero] [Gold]. [Gold], [Hero]!",
  "Your party rests at the inn.":
    "One two three four five six seven eight nine ten eleven twelve thirteen fourteen " +
    "fifteen sixteen seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three " +
    "twenty-four twenty-five twenty-six.",
};

function translatedScript() {
  let script = cliOutput(["decode", demoRom, demoTable, "--filled"])
    .toString("latin1")
    .split("\r\n")
    .filter((line) => !/^-+$/.test(line))
    .join("\r\n");
  for (const [from, to] of Object.entries(EDITS)) {
    const block = `.TEXT\r\n${from}\r\n.ENDT`;
    assert.ok(script.includes(block), `no block holds ${from}`);
    script = script.replace(block, `.TEXT\r\n${to}\r\n.ENDT`);
  }
  return script;
}

describe("the demo's preview profile", () => {
  test("draws every page of every pointed string as the cartridge shows it", () => {
    const dir = tempDir();
    const script = translatedScript();
    const scriptPath = path.join(dir, "script.txt");
    writeFileSync(scriptPath, script, "latin1");
    const image = path.join(dir, "translated.nes");
    cliOutput(["insert", demoRom, demoTable, scriptPath, "-o", image]);
    const sheetPath = path.join(dir, "sheet.png");
    const run = runCli(["preview", image, demoTable, scriptPath, "--profile", profile, "-o", sheetPath]);
    assert.equal(run.status, 0, run.stderr);
    // The word longer than a line is told, at its place.
    assert.match(run.stderr, /script\.txt:\d+:1: warning: the word 'Supercalifragilisticexpiali\.\.\.' is longer than a line \(34 tiles of 26\): the game breaks it/);

    const sheet = readIndexedPng(read(sheetPath));
    const { labels, pointers } = scriptShape(script);
    assert.equal(pointers.length, 11);
    const cart = new Cartridge(read(image));
    let pagesCompared = 0;
    let multiPage = 0;
    pointers.forEach((label, n) => {
      const row = labels.indexOf(label);
      assert.ok(row >= 0, `no block for ${label}`);
      const pages = sheetPages(sheet, row);
      assert.ok(pages.length >= 1, `${label} has no page`);
      if (pages.length > 1) multiPage++;
      pages.forEach((page, p) => {
        assert.deepEqual(differences(cart, page), [], `pointer ${n + 1} (${label}), page ${p + 1} of ${pages.length}: ${cart.box().join(" / ")}`);
        assert.equal(cart.more(), p < pages.length - 1, `pointer ${n + 1}, page ${p + 1}: the sign of more pages`);
        pagesCompared++;
        cart.press();
      });
    });
    // The cases above took several pages where they were meant to.
    assert.ok(multiPage >= 3, `only ${multiPage} strings took more than one page`);
    assert.ok(pagesCompared >= 14, `${pagesCompared} pages compared`);
  });

  test("a label's first page is the box's inside at 8 pixels a tile", () => {
    const dir = tempDir();
    const out = path.join(dir, "first.png");
    const script = path.join(dir, "script.txt");
    writeFileSync(script, cliOutput(["decode", demoRom, demoTable, "--filled"]));
    const run = runCli(["preview", demoRom, demoTable, script, "--profile", profile, "-o", out, "--label", "_Label_0000B06D"]);
    assert.equal(run.status, 0, run.stderr);
    const png = readIndexedPng(read(out));
    assert.deepEqual([png.width, png.height], [PAGE_WIDTH, PAGE_HEIGHT]);
    const cart = new Cartridge(read(demoRom));
    assert.deepEqual(differences(cart, png.pixels), []);
  });
});
