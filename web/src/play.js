// The Play panel's emulator: jsnes, bundled into play.js on its own and
// loaded only when Play is first pressed. It runs an image's bytes on the
// panel's canvas at the NES's 60 frames a second, with the keys the panel
// lists, while the canvas has the keyboard's focus.
import { Controller, NES } from "jsnes";

const WIDTH = 256;
const HEIGHT = 240;
const FRAME_MS = 1000 / 60;

// Keyboard key (KeyboardEvent.code) to controller button.
export const KEYS = {
  ArrowUp: Controller.BUTTON_UP,
  ArrowDown: Controller.BUTTON_DOWN,
  ArrowLeft: Controller.BUTTON_LEFT,
  ArrowRight: Controller.BUTTON_RIGHT,
  KeyX: Controller.BUTTON_A,
  KeyZ: Controller.BUTTON_B,
  Enter: Controller.BUTTON_START,
  NumpadEnter: Controller.BUTTON_START,
  ShiftLeft: Controller.BUTTON_SELECT,
  ShiftRight: Controller.BUTTON_SELECT,
};

class Player {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d");
    this.image = this.context.createImageData(WIDTH, HEIGHT);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.nes = new NES({
      emulateSound: false,
      onFrame: (frame) => {
        for (let i = 0; i < WIDTH * HEIGHT; i++) this.pixels[i] = 0xff000000 | frame[i];
      },
    });
    this.paused = false;
    this.loaded = false;
    this.error = null;
    this.handle = 0;
    this.last = 0;
    this.spare = 0;
    const key = (down) => (event) => {
      const button = KEYS[event.code];
      if (button === undefined || !this.loaded) return;
      event.preventDefault();
      if (down) this.nes.buttonDown(1, button);
      else this.nes.buttonUp(1, button);
    };
    canvas.addEventListener("keydown", key(true));
    canvas.addEventListener("keyup", key(false));
    // Keys held when the canvas loses the focus are let go.
    canvas.addEventListener("blur", () => {
      for (const button of new Set(Object.values(KEYS))) this.nes.buttonUp(1, button);
    });
  }

  // Runs `bytes` (an iNES image) from power-on. Throws when jsnes cannot.
  play(bytes) {
    this.stop();
    this.loaded = false;
    this.error = null;
    this.nes.loadROM(new Uint8Array(bytes));
    this.loaded = true;
    this.paused = false;
    this.run();
  }

  reset() {
    if (!this.loaded) return;
    this.nes.reloadROM();
    if (this.paused) this.step(1);
  }

  setPaused(paused) {
    this.paused = paused;
    if (paused) this.stop();
    else this.run();
  }

  stop() {
    cancelAnimationFrame(this.handle);
    this.handle = 0;
  }

  step(frames) {
    try {
      for (let i = 0; i < frames; i++) this.nes.frame();
    } catch (error) {
      this.error = error;
      this.loaded = false;
      this.stop();
      this.onError?.(error);
      return;
    }
    this.context.putImageData(this.image, 0, 0);
  }

  run() {
    if (this.handle || !this.loaded || this.paused) return;
    this.last = performance.now();
    this.spare = 0;
    const tick = (now) => {
      // As many frames as the time since the last tick holds, at most four,
      // so that a slow or hidden tab does not race to catch up.
      this.spare += now - this.last;
      this.last = now;
      const frames = Math.min(Math.floor(this.spare / FRAME_MS), 4);
      this.spare = Math.min(this.spare - frames * FRAME_MS, FRAME_MS);
      if (frames > 0) this.step(frames);
      if (this.loaded && !this.paused) this.handle = requestAnimationFrame(tick);
    };
    this.step(1);
    this.handle = requestAnimationFrame(tick);
  }
}

globalThis.h4Play = { Player, KEYS };
