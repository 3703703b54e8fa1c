// The built page in headless Chromium: the whole cycle through its controls,
// with the files picked through its file inputs and the results downloaded,
// compared byte for byte with the companion (h4text-cli).
import assert from "node:assert/strict";
import { existsSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launchBrowser, openPage, startServer } from "./browser.mjs";
import { cliOutput, demoRom, demoTable, read, runCli, tempDir, translateDemoScript } from "./support.mjs";

const site = process.env.H4_SITE;
if (!site) throw new Error("H4_SITE is not set: run the web tests through scripts/web-test.sh");

const logLines = (page) =>
  page.$$eval("#log > div", (rows) => rows.map((row) => row.textContent));

// Waits for the Log to hold `count` lines at least; returns them all.
async function waitForLog(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll("#log > div").length >= n, {}, count);
  return logLines(page);
}

async function waitForDownload(folder, name) {
  const file = path.join(folder, name);
  for (let tries = 0; tries < 200; ++tries) {
    const pending = readdirSync(folder).some((entry) => entry.endsWith(".crdownload"));
    if (existsSync(file) && !pending) return read(file);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no download of ${name} in ${folder}: ${readdirSync(folder).join(", ")}`);
}

// Clicks a download button and returns the bytes of the file it saved, in a
// folder of its own so that no earlier download can stand in for it.
const sessions = new WeakMap();
async function download(page, button, name) {
  const folder = tempDir();
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  await sessions
    .get(page)
    .send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await page.click(button);
  return waitForDownload(folder, name);
}

const crlf = (text) => Buffer.from(text.split("\n").join("\r\n"), "latin1");

describe("the page in Chromium", () => {
  let server;
  let browser;
  let page;
  let errors;
  const work = tempDir();

  before(async () => {
    server = await startServer(site);
    browser = await launchBrowser();
    ({ page, errors } = await openPage(browser, server.url));
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test("picks the demo image and table through the file inputs and decodes", async () => {
    await (await page.$("#rom-file")).uploadFile(demoRom);
    await waitForLog(page, 2);
    await (await page.$("#table-file")).uploadFile(demoTable);
    const log = await waitForLog(page, 3);
    assert.equal(log[0], "'/rom/demo.nes' loaded successfully!");
    assert.equal(log[2], "Table file '/table/demo.tbl' loaded successfully!");

    await page.click("#decode");
    const template = await page.evaluate(() => window.h4text.getScript());
    assert.deepEqual(crlf(template), cliOutput(["decode", demoRom, demoTable]));
    await page.click("#decode-filled");
    const filled = await page.evaluate(() => window.h4text.getScript());
    assert.deepEqual(crlf(filled), cliOutput(["decode", demoRom, demoTable, "--filled"]));
  });

  test("an edited script shows its room, inserts, and downloads as the companion writes it", async () => {
    const filled = await page.evaluate(() => window.h4text.getScript());
    const edited = translateDemoScript(filled, "\n");
    await page.evaluate((text) => window.h4text.setScript(text), edited);
    assert.equal(await page.evaluate(() => window.h4text.getScript()), edited);

    const scriptFile = path.join(work, "script.txt");
    writeFileSync(scriptFile, crlf(edited));
    const report = runCli(["insert", demoRom, demoTable, scriptFile, "--dry-run"]).stdout.toString();
    const [room, left] = [/(\d+) bytes of room/, /left: +(\d+)/].map(
      (pattern) => report.match(pattern)[1],
    );
    await page.waitForFunction(
      (text) => document.getElementById("room").textContent === text,
      { timeout: 5000 },
      `Room: ${left} of ${room} bytes left`,
    );

    const before = (await logLines(page)).length;
    await page.click("#insert");
    const log = await waitForLog(page, before + 2);
    assert.equal(log[before], "Inserting '/editor/script.txt'.");
    assert.equal(log.at(-1), "-------------------- Process completed --------------------");

    const cliImage = path.join(work, "translated.nes");
    const cliPatch = path.join(work, "translated.ips");
    cliOutput(["insert", demoRom, demoTable, scriptFile, "-o", cliImage]);
    cliOutput(["insert", demoRom, demoTable, scriptFile, "--ips", cliPatch]);
    const cliBps = path.join(work, "translated.bps");
    cliOutput(["insert", demoRom, demoTable, scriptFile, "--bps", cliBps]);

    const image = await download(page, "#download-rom", "demo.nes");
    assert.notDeepEqual(image, read(demoRom));
    assert.deepEqual(image, read(cliImage));
    assert.deepEqual(await download(page, "#download-ips", "demo.ips"), read(cliPatch));
    assert.deepEqual(await download(page, "#download-bps", "demo.bps"), read(cliBps));
    assert.deepEqual(errors, []);
  });

  test("a character that is not a single byte is refused with the window's Error line", async () => {
    const before = (await logLines(page)).length;
    await page.evaluate(() => window.h4text.setScript(".PTRLIST 0\n\u20ac"));
    await page.click("#insert");
    const log = await waitForLog(page, before + 1);
    assert.deepEqual(log.slice(before), [
      "Error: TEXT data holds a character that is not a single byte.",
    ]);
  });

  test("a script that fails shows its failure location and leaves the image alone", async () => {
    const filled = (await page.evaluate(() => window.h4text.getScript())) || "";
    await page.click("#decode-filled");
    const script = (await page.evaluate(() => window.h4text.getScript())).replace(
      "\nKaufen\n",
      "\nKaufen\u00a7\n",
    );
    assert.notEqual(script, filled);
    await page.evaluate((text) => window.h4text.setScript(text), script);
    await page.waitForFunction(
      () => document.getElementById("failure").textContent.includes("No match for for character"),
      { timeout: 5000 },
    );

    const before = (await logLines(page)).length;
    await page.click("#insert");
    const log = await waitForLog(page, before + 2);
    assert.equal(log.at(-1), "       Changes from this file were undone.");
    // The image is still the one the first insertion made.
    const image = await download(page, "#download-rom", "demo.nes");
    assert.deepEqual(image, read(path.join(work, "translated.nes")));
  });
});

describe("the editor", () => {
  test("highlights directives, labels, comments, numbers and [$HH] codes apart from text", async () => {
    const server = await startServer(site);
    const browser = await launchBrowser();
    try {
      const { page } = await openPage(browser, server.url);
      await page.evaluate(() =>
        window.h4text.setScript(
          "; a comment\n.START-TEXT $2F07D\n_Label_1:\n.TEXT\nplain[$41]\n; not a comment here\n.ENDT",
        ),
      );
      // The colour of the editor's text at the start of each piece.
      const colours = await page.evaluate((pieces) => {
        const colourOf = (piece) => {
          for (const line of document.querySelectorAll(".cm-line")) {
            const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node; node = walker.nextNode()) {
              if (node.data.startsWith(piece)) return getComputedStyle(node.parentElement).color;
            }
          }
          return `no "${piece}" in the editor`;
        };
        return Object.fromEntries(pieces.map((piece) => [piece, colourOf(piece)]));
      }, ["; a comment", ".START-TEXT", "$2F07D", "_Label_1", "plain", "[$41]", "; not a comment here"]);
      const kinds = {
        comment: colours["; a comment"],
        directive: colours[".START-TEXT"],
        number: colours["$2F07D"],
        label: colours["_Label_1"],
        text: colours.plain,
        code: colours["[$41]"],
      };
      assert.equal(new Set(Object.values(kinds)).size, 6, JSON.stringify(kinds));
      // Inside a block a line beginning with ";" is text, not a comment.
      assert.equal(colours["; not a comment here"], kinds.text);
    } finally {
      await browser.close();
      server.stop();
    }
  });
});

describe("drag and drop", () => {
  test("the image and the table dropped on the page open as if picked", async () => {
    const server = await startServer(site);
    const browser = await launchBrowser();
    try {
      const { page } = await openPage(browser, server.url);
      const files = [
        { name: "demo.tbl", bytes: [...read(demoTable)] },
        { name: "demo.nes", bytes: [...read(demoRom)] },
      ];
      await page.evaluate((list) => {
        const transfer = new DataTransfer();
        for (const { name, bytes } of list) transfer.items.add(new File([new Uint8Array(bytes)], name));
        document.getElementById("editor").dispatchEvent(
          new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }),
        );
      }, files);
      await waitForLog(page, 3);
      assert.deepEqual(await logLines(page), [
        "'/rom/demo.nes' loaded successfully!",
        "-------------------- Process completed --------------------",
        "Table file '/table/demo.tbl' loaded successfully!",
      ]);
      await page.click("#decode");
      const template = await page.evaluate(() => window.h4text.getScript());
      assert.deepEqual(crlf(template), cliOutput(["decode", demoRom, demoTable]));
    } finally {
      await browser.close();
      server.stop();
    }
  });
});
