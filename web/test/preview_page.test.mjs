// The page's preview beside the editor: the demo's profile opened through
// its picker, the string under the cursor drawn by the same core code as the
// window's panel, following each key press within a frame, its warning
// among the room meter's, and a click on a page back to the character.
import assert from "node:assert/strict";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, test } from "node:test";
import { launchBrowser, openPage, startServer } from "./browser.mjs";
import { logLines, openDemo, waitForLog } from "./support.mjs";

const site = process.env.H4_SITE;
if (!site) throw new Error("H4_SITE is not set: run the web tests through scripts/web-test.sh");
const profile = path.join(path.dirname(fileURLToPath(import.meta.url)), "../../examples/demo.h4preview");

const preview = (page) => page.evaluate(() => window.h4text.preview());
const nextFrame = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

describe("the page's preview", () => {
  test("draws the string under the cursor, follows each key, and a click goes to its character", async () => {
    const server = await startServer(site);
    const browser = await launchBrowser();
    try {
      const { page, errors } = await openPage(browser, server.url);
      assert.match((await preview(page)).caption, /^No preview: a profile \(\.h4preview\) says how the game draws its text/);
      await openDemo(page);
      const before = (await logLines(page)).length;
      await (await page.$("#preview-profile")).uploadFile(profile);
      const log = await waitForLog(page, before + 1);
      assert.equal(log[before], "Preview profile 'demo.h4preview' loaded successfully!");

      await page.evaluate(() =>
        window.h4text.setScript(".START-TEXT = $0x2F07D\n.END-TEXT = $0x2FC50\n_Label_A:\n.TEXT\nBuy\n.ENDT"),
      );
      await page.click("#editor .cm-content");
      await page.keyboard.down("Control");
      await page.keyboard.press("End");
      await page.keyboard.up("Control");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("End");
      await nextFrame(page);
      let shown = await preview(page);
      assert.equal(shown.caption, "_Label_A: 1 page");
      assert.deepEqual(shown.pages, [{ width: 208, height: 48 }]);

      // Each key shows in the frame after it.
      for (const key of " supercalifragilisticexpialidocious") {
        const redraws = (await preview(page)).redraws;
        await page.keyboard.type(key);
        await nextFrame(page);
        assert.ok((await preview(page)).redraws > redraws, `no redraw after '${key}'`);
      }
      shown = await preview(page);
      assert.equal(shown.caption, "_Label_A: 1 page, 1 warning");
      assert.deepEqual(shown.warnings, [{ line: 5, column: 5, page: 0 }]);
      await page.waitForFunction(() => /1 warning$/.test(document.getElementById("room").textContent));

      // The third cell of the page's second line is the word's "p".
      const canvas = await page.$("#preview-pages canvas");
      const box = await canvas.boundingBox();
      await page.mouse.click(box.x + ((2 * 8 + 4) * box.width) / 208, box.y + ((8 + 4) * box.height) / 48);
      assert.deepEqual(await page.evaluate(() => window.h4text.cursor()), { line: 5, column: 7 });
      assert.deepEqual(errors, []);

      // The profile opens again with the page.
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.ready === "true");
      assert.ok((await logLines(page)).includes("Preview profile 'demo.h4preview' loaded successfully!"));
    } finally {
      await browser.close();
      server.stop();
    }
  });
});
