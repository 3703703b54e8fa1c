// Takes the README's picture of the page in headless Chromium: the demo image
// and table picked, Decode Text, pre-filled, the README's translation typed
// (three menu words, the free lines of dashes removed) and inserted; with
// PLAY.png also the Play panel alone, the demo cartridge running the image
// as it stands and showing the translated "Kaufen".
// Usage: node web/screenshot.mjs SITE ROM TABLE OUT.png [PLAY.png]
import { launchBrowser, openPage, startServer } from "./test/browser.mjs";

const [site, rom, table, out, playOut] = process.argv.slice(2);
if (!out) throw new Error("usage: node web/screenshot.mjs SITE ROM TABLE OUT.png");

const server = await startServer(site);
const browser = await launchBrowser(1200, 800);
try {
  const { page } = await openPage(browser, server.url);
  const idle = () => page.waitForFunction(() => window.h4text.idle());
  await (await page.$("#rom-file")).uploadFile(rom);
  await page.waitForFunction(() => document.querySelectorAll("#log > div").length >= 2);
  await idle();
  await (await page.$("#table-file")).uploadFile(table);
  await page.waitForFunction(() => document.querySelectorAll("#log > div").length >= 3);
  await idle();
  await page.click("#decode-filled");
  await idle();
  await page.evaluate(() => {
    const words = { Buy: "Kaufen", Sell: "Verkaufen", Leave: "Gehen" };
    const lines = window.h4text.getScript().split("\n");
    const edited = lines.filter((line) => !/^-+$/.test(line)).map((line) => words[line] ?? line);
    window.h4text.setScript(edited.join("\n"));
  });
  await page.click("#insert");
  await idle();
  // Scroll the editor to the first text blocks.
  await page.evaluate(() => {
    const script = window.h4text.getScript();
    const lines = script.split("\n");
    const at = lines.findIndex((line) => line.startsWith("; [0000B06D]"));
    document.querySelector(".cm-scroller").scrollTop = Math.max(at - 2, 0) * 16.5;
  });
  await page.waitForFunction(() => document.getElementById("room").textContent.includes("left"));
  await page.screenshot({ path: out });
  if (playOut) {
    await page.click("#play-start");
    await page.waitForFunction(() => window.h4text.player()?.loaded);
    // To the second pointer's string: A (the X key) held for some frames.
    await new Promise((resolve) => setTimeout(resolve, 500));
    await page.keyboard.down("KeyX");
    await new Promise((resolve) => setTimeout(resolve, 150));
    await page.keyboard.up("KeyX");
    await new Promise((resolve) => setTimeout(resolve, 500));
    const panel = await page.$("#play");
    await panel.screenshot({ path: playOut });
  }
} finally {
  await browser.close();
  server.stop();
}
