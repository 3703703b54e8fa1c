// The page's project controls in headless Chromium: a project file picked
// with the files it names, Image information, Apply patch, the checksums
// file downloaded with a patch and a note typed in the strings list,
// checked against the companion (h4text-cli build, info, export) on the
// demo kit.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launchBrowser, openPage, startServer } from "./browser.mjs";
import {
  cliOutput,
  demoRom,
  demoTable,
  downloadsOf,
  getScript,
  logLines,
  read,
  runCli,
  tempDir,
  translateDemoScript,
  waitForLastLog,
  waitForLog,
} from "./support.mjs";

const site = process.env.H4_SITE;
if (!site) throw new Error("H4_SITE is not set: run the web tests through scripts/web-test.sh");

const idle = (page) => page.waitForFunction(() => window.h4text.idle(), { timeout: 10000 });

describe("the page's project controls", () => {
  let server;
  let browser;
  let page;
  let errors;
  let kit;

  before(async () => {
    const dir = tempDir();
    const file = (name) => path.join(dir, name);
    writeFileSync(file("demo.nes"), read(demoRom));
    writeFileSync(file("demo.tbl"), read(demoTable));
    const filled = cliOutput(["decode", demoRom, demoTable, "--filled"]).toString("latin1");
    writeFileSync(file("demo-de.txt"), Buffer.from(translateDemoScript(filled, "\r\n"), "latin1"));
    writeFileSync(file("demo.h4project"), readFileSync(new URL("../../examples/demo.h4project", import.meta.url)));
    kit = { dir, file };
    server = await startServer(site);
    browser = await launchBrowser();
    ({ page, errors } = await openPage(browser, server.url));
  });
  after(async () => {
    assert.deepEqual(errors, []);
    await browser?.close();
    server?.stop();
  });

  test("a project picked with its files opens the original and names the output", async () => {
    const before = (await logLines(page)).length;
    const input = await page.$("#project-files");
    await input.uploadFile(...["demo.h4project", "demo.nes", "demo.tbl", "demo-de.txt"].map(kit.file));
    const lines = (await waitForLog(page, before + 5)).slice(before);
    await idle(page);
    assert.ok(lines.includes("Project 'demo.h4project' opened: the translation goes to 'demo-de.nes'."), lines.join("\n"));
    assert.equal(await page.$eval("#project-name", (e) => e.textContent), "demo.h4project");
    assert.equal(await page.$eval("#rom-name", (e) => e.textContent), "demo-de.nes");
    assert.equal(await getScript(page), readFileSync(kit.file("demo-de.txt"), "latin1").replace(/\r\n/g, "\n"));
  });

  test("Image information shows the companion's figures", async () => {
    await page.click("#image-information");
    const shown = await page.$eval("#identity-text", (e) => e.textContent);
    assert.equal(await page.$eval("#identity", (e) => e.hidden), false);
    const original = cliOutput(["info", kit.file("demo.nes")]).toString().split(`${kit.dir}/`).join("");
    // Not yet inserted: the image is the original's bytes, under the output's name.
    assert.equal(shown, `${original.replace("demo.nes,", "demo-de.nes,")}\nThe project's original:\n${original}`);
  });

  test("a patch downloads with its checksums file, as build writes them", async () => {
    await page.click("#insert");
    await idle(page);
    const patch = path.join(tempDir(), "demo-de.ips");
    cliOutput(["build", kit.file("demo.h4project"), "--ips", patch]);
    const [ips, sha1] = await downloadsOf(page, ["demo-de.ips", "demo-de.ips.sha1"], () => page.click("#download-ips"));
    assert.deepEqual(ips, read(patch));
    assert.deepEqual(sha1, read(`${patch}.sha1`));
    assert.equal(await page.$eval("#identity-text", (e) => e.textContent), read(`${patch}.sha1`).toString());
    assert.ok((await logLines(page)).includes("'demo-de.ips.sha1' was handed to the browser as a download."));
  });

  test("Apply patch changes the image as an unsaved change", async () => {
    // A teammate's fix: one byte of the program flipped.
    const dir = tempDir();
    const patch = path.join(dir, "fix.ips");
    cliOutput(["build", kit.file("demo.h4project")]);
    const flipped = read(kit.file("demo-de.nes"))[0x4000] ^ 0xff;
    writeFileSync(patch, Buffer.concat([Buffer.from("PATCH\x00\x40\x00\x00\x01", "latin1"), Buffer.from([flipped]), Buffer.from("EOF")]));
    cliOutput(["apply", kit.file("demo-de.nes"), patch, "-o", path.join(dir, "fixed.nes")]);
    const before = (await logLines(page)).length;
    await (await page.$("#apply-patch")).uploadFile(patch);
    const lines = (await waitForLog(page, before + 2)).slice(before);
    await idle(page);
    assert.deepEqual(lines, ["Patch 'fix.ips' was applied: 1 byte of the ROM data changed.", "-------------------- Process completed --------------------"]);
    assert.equal(await page.$eval("#rom-name", (e) => e.textContent), "demo-de.nes (changed)");
    // Saved under the output's name, never the original's.
    await page.click("#download-rom");
    await page.waitForFunction(() => window.__h4savePicker.saves.length > 0);
    const saved = await page.evaluate(() => window.__h4savePicker.saves[0]);
    assert.equal(saved.name, "demo-de.nes");
    assert.deepEqual(Buffer.from(saved.bytes), read(path.join(dir, "fixed.nes")));
  });

  test("a note typed for a string goes into the script as a note line", async () => {
    await page.click("#strings-panel summary");
    await page.$eval("#strings-filter", (input) => {
      input.value = "Kaufen";
      input.dispatchEvent(new Event("input"));
    });
    // The list may be drawn again meanwhile: the row is found and clicked at once.
    await page.waitForFunction(() =>
      [...document.querySelectorAll("#strings-body tr")].some((row) => row.cells[2].textContent === "Buy"),
    );
    await page.$$eval("#strings-body tr", (rows) => rows.find((row) => row.cells[2].textContent === "Buy").click());
    await page.click("#strings-note");
    await page.keyboard.type("First line / second line");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.h4text.getScript().includes("; @note: second line"));
    const text = await getScript(page);
    const lines = text.split("\n");
    const at = lines.indexOf("; @note: First line");
    assert.deepEqual(lines.slice(at, at + 4), ["; @note: First line", "; @note: second line", ".TEXT", "Kaufen"]);
    // The companion reads the note back.
    const dir = tempDir();
    writeFileSync(path.join(dir, "noted.txt"), Buffer.from(text, "latin1"));
    cliOutput(["export", demoRom, demoTable, path.join(dir, "noted.txt"), "-o", path.join(dir, "noted.csv")]);
    assert.match(read(path.join(dir, "noted.csv")).toString(), /,Kaufen,\d+,"First line\nsecond line"\r?\n/);
  });

  test("a project dropped with its files opens the output given and says what is wrong", async () => {
    // The day's translated image given back, and a glossary that is none.
    const dir = tempDir();
    const file = (name) => path.join(dir, name);
    for (const name of ["demo.nes", "demo.tbl", "demo-de.txt"]) writeFileSync(file(name), read(kit.file(name)));
    writeFileSync(file("glossary.csv"), "word,other\nHero,Held\n");
    writeFileSync(file("demo.h4project"), read(kit.file("demo.h4project")));
    cliOutput(["build", file("demo.h4project")]);
    writeFileSync(file("demo.h4project"), `${read(kit.file("demo.h4project"))}glossary = glossary.csv\n`);
    const cli = runCli(["build", file("demo.h4project"), "--dry-run"]);
    const glossaryError = cli.stderr.split("\n").find((line) => line.includes("glossary"));
    assert.ok(glossaryError, cli.stderr);

    const fresh = await openPage(browser, server.url);
    const names = ["demo.h4project", "demo.nes", "demo.tbl", "demo-de.txt", "glossary.csv", "demo-de.nes"];
    await fresh.page.evaluate((list) => {
      const transfer = new DataTransfer();
      for (const { name, bytes } of list) transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.getElementById("editor").dispatchEvent(
        new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }),
      );
    }, names.map((name) => ({ name, bytes: [...read(file(name))] })));
    await waitForLastLog(fresh.page, "Success: TEXT data loaded from 'demo-de.txt'.");
    const lines = await logLines(fresh.page);
    assert.equal(lines[0], "'demo-de.nes' loaded successfully!");
    assert.ok(lines.includes(glossaryError.split(`${dir}/`).join("")), lines.join("\n"));
    assert.equal(await fresh.page.$eval("#project-name", (e) => e.textContent), "demo.h4project");
    // The image opened is the output; its original the project's base.
    await fresh.page.click("#image-information");
    const shown = await fresh.page.$eval("#identity-text", (e) => e.textContent);
    const info = (name) => cliOutput(["info", file(name)]).toString().split(`${dir}/`).join("");
    assert.equal(shown, `${info("demo-de.nes")}\nThe project's original:\n${info("demo.nes")}`);
    assert.deepEqual(fresh.errors, []);
    await fresh.page.close();
  });
});
