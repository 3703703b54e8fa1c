// The demo cartridge boots in an emulator (jsnes) and shows the strings the
// way the game finds them: pointer by pointer, each string in the text box,
// one after the other on a button press. Inserted text shows there too.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { Cartridge, Controller, TEXT_WIDTH } from "./nes_screen.mjs";
import { cliOutput, demoRom, demoTable, read, tempDir } from "./support.mjs";

// The demo's pointed strings, in pointer order, with their addresses and
// lengths in bytes (demo.tbl's codes for "the", ". " and so on count one).
const POINTED = [
  ["Welcome to Halcyra, [Hero].", "B06D", 21],
  ["Buy", "B0A1", 3],
  ["Sell", "B0A5", 4],
  ["Leave", "B0AA", 5],
  ["You have [Gold] gold pieces.", "B0B0", 22],
  ["The lighthouse keeper is asleep.", "B0DA", 28],
  ["Your party rests at the inn.", "B117", 24],
  ["", "B130", 0],
  ["[Hero] found a silver key!", "B13C", 19],
  ["The door is locked.", "B150", 18],
  ["Save your journey?", "B163", 16],
];

const shows = (cart, [text, address, length], number) => {
  assert.deepEqual(cart.info(), [`Pointer ${number} of 11 at $${address}`, `Length ${length} bytes`]);
  assert.equal(cart.boxText(), text);
  assert.equal(cart.more(), false);
};

// The pre-filled demo script with `edits` made (text block contents, from:
// to) and its free lines of dashes removed for room, inserted into a copy of
// the image.
function insertedImage(edits) {
  const dir = tempDir();
  let script = cliOutput(["decode", demoRom, demoTable, "--filled"])
    .toString("latin1")
    .split("\r\n")
    .filter((line) => !/^-+$/.test(line))
    .join("\r\n");
  for (const [from, to] of Object.entries(edits)) {
    const block = `.TEXT\r\n${from}\r\n.ENDT`;
    assert.ok(script.includes(block), `no block holds ${from}`);
    script = script.replace(block, `.TEXT\r\n${to}\r\n.ENDT`);
  }
  writeFileSync(path.join(dir, "script.txt"), script, "latin1");
  const image = path.join(dir, "translated.nes");
  cliOutput(["insert", demoRom, demoTable, path.join(dir, "script.txt"), "-o", image]);
  return read(image);
}

describe("the demo cartridge in an emulator", () => {
  test("shows the eleven pointed strings in order, forward and back", () => {
    const cart = new Cartridge(read(demoRom));
    assert.match(cart.rows()[3], /Halcyra 4 text bank/);
    POINTED.forEach((pointed, n) => {
      shows(cart, pointed, n + 1);
      cart.press(n % 2 === 0 ? Controller.BUTTON_A : Controller.BUTTON_START);
    });
    shows(cart, POINTED[0], 1); // after the last, the first again
    cart.press(Controller.BUTTON_B);
    shows(cart, POINTED[10], 11);
    cart.press(Controller.BUTTON_LEFT);
    shows(cart, POINTED[9], 10);
    cart.press(Controller.BUTTON_RIGHT);
    shows(cart, POINTED[10], 11);
    cart.frames(60); // nothing pressed: nothing changes
    shows(cart, POINTED[10], 11);
  });

  test("shows inserted text: lines broken between words, long strings over pages", () => {
    const long =
      "The harbour of Halcyra sleeps under a grey sky while the gulls circle the masts. " +
      "Old Maren mends her nets by the lighthouse and hums a song about the drowned bells. " +
      "Ask her about the northern isles, [Hero]; she knows every current.";
    const image = insertedImage({
      "Welcome to Halcyra, [Hero].": long,
      Buy: "Kaufen",
      Sell: "Verkaufen[$05]!",
      Leave: "Supercalifragilisticexpialidocious-and-more",
    });
    const cart = new Cartridge(image);
    const pages = [];
    for (;;) {
      const lines = cart.box();
      for (const [i, line] of lines.entries()) {
        assert.ok(line.length <= TEXT_WIDTH, line);
        // A line ends where the next word would not have fit.
        const next = lines[i + 1]?.split(" ")[0] ?? "";
        if (next !== "") assert.ok(line.length + 1 + next.length > TEXT_WIDTH, `${line} / ${next}`);
      }
      pages.push(cart.boxText());
      if (!cart.more()) break;
      assert.match(cart.info()[0], /^Pointer 1 of 11 /);
      cart.press();
    }
    assert.equal(pages.length, 2, "the string fills more than one box");
    assert.equal(pages.join(" "), long);

    cart.press();
    assert.equal(cart.boxText(), "Kaufen");
    cart.press();
    assert.equal(cart.boxText(), "Verkaufen\u25a1!", "a code without text shows as a box");
    cart.press();
    // A word longer than a line is broken where the line ends.
    assert.deepEqual(cart.box().slice(0, 2), [
      "Supercalifragilisticexpial",
      "idocious-and-more",
    ]);
  });
});
