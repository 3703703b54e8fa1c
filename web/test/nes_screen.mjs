// The demo cartridge in jsnes, for the tests: boot an image, press buttons,
// and read back as text what its program wrote into the name table.
import { Controller, NES } from "jsnes";

// What a tile of the cartridge's font stands for: its character code for
// the printable ones, "\u25a1" for the box of a code without text, "#" for
// the box's edges and "v" for the sign that the string goes on.
export function tileText(tile) {
  if (tile >= 0x20 && tile < 0x7f) return String.fromCharCode(tile);
  if (tile === 0x7f) return "\u25a1";
  if (tile === 0x09) return "v";
  if (tile >= 0x01 && tile <= 0x08) return "#";
  return " ";
}

// The screen's 30 rows of 32 tiles as text, from the first name table's
// 960 tile codes (row by row, as the PPU keeps them).
export function tileRows(tiles) {
  const rows = [];
  for (let row = 0; row < 30; row++) {
    let text = "";
    for (let column = 0; column < 32; column++) text += tileText(tiles[row * 32 + column]);
    rows.push(text);
  }
  return rows;
}

// The screen's rows, from the first name table of the PPU's memory (`vram`
// and `mirror` as jsnes keeps them).
export function screenRows(vram, mirror) {
  return tileRows(Array.from({ length: 30 * 32 }, (_, at) => vram[mirror[0x2000 + at]]));
}

// The rows of the screen that the program fills.
export const INFO_ROW = 5;
export const TEXT_ROW = 17;
export const TEXT_LINES = 6;
export const TEXT_COLUMN = 3;
export const TEXT_WIDTH = 26;

// The text box's lines, without the blanks they are padded with.
export function boxLines(rows) {
  return rows
    .slice(TEXT_ROW, TEXT_ROW + TEXT_LINES)
    .map((row) => row.slice(TEXT_COLUMN, TEXT_COLUMN + TEXT_WIDTH).trimEnd());
}

export class Cartridge {
  constructor(bytes) {
    // The last frame drawn: 256 by 240 pixels, row by row, as 0xBBGGRR.
    this.screen = null;
    this.nes = new NES({
      emulateSound: false,
      onFrame: (frame) => {
        this.screen = frame.slice();
      },
    });
    this.nes.loadROM(new Uint8Array(bytes));
    this.frames(30);
  }
  frames(count) {
    for (let i = 0; i < count; i++) this.nes.frame();
  }
  // A button held for two frames, then the frames the program takes to
  // draw the screen again.
  press(button = Controller.BUTTON_A) {
    this.nes.buttonDown(1, button);
    this.frames(2);
    this.nes.buttonUp(1, button);
    this.frames(4);
  }
  rows() {
    return screenRows(this.nes.ppu.vramMem, this.nes.ppu.vramMirrorTable);
  }
  info() {
    const rows = this.rows();
    return [rows[INFO_ROW].trim(), rows[INFO_ROW + 1].trim()];
  }
  box() {
    return boxLines(this.rows());
  }
  // The text of the box's page: its lines joined as the words they break.
  boxText() {
    return this.box()
      .filter((line) => line !== "")
      .join(" ");
  }
  // Whether the box shows the sign that the string goes on on another page.
  more() {
    return this.rows()[TEXT_ROW + TEXT_LINES][TEXT_COLUMN + TEXT_WIDTH - 1] === "v";
  }
}

export { Controller };
