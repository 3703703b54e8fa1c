// The release's single h4text.html in headless Chromium, opened from disk with
// the network off: the page's module starts, the demo image and table open,
// Decode Text gives what the companion decodes, the page carries the demo
// kit's image (Try the demo), and the page asks for nothing but its own file.
//
//   node release_page_check.mjs PAGE H4TEXT_CLI DEMO_ROM DEMO_TABLE
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
import { launchBrowser, openOffline } from "../../web/test/browser.mjs";

const [pagePath, cli, demoRom, demoTable] = process.argv.slice(2);
if (!demoTable) {
  console.error("usage: node release_page_check.mjs PAGE H4TEXT_CLI DEMO_ROM DEMO_TABLE");
  process.exit(2);
}

const logCount = (page) => page.$$eval("#log > div", (rows) => rows.length);
async function pick(page, input, file, logLinesAfter) {
  await (await page.$(input)).uploadFile(file);
  await page.waitForFunction((n) => document.querySelectorAll("#log > div").length >= n, {}, logLinesAfter);
}

const browser = await launchBrowser();
try {
  const { page, errors, requests } = await openOffline(browser, pathToFileURL(pagePath).href);
  const before = await logCount(page);
  await pick(page, "#rom-file", demoRom, before + 2);
  await pick(page, "#table-file", demoTable, before + 3);
  await page.click("#decode");
  await page.waitForFunction(() => window.h4text.getScript().length > 0);
  const shown = await page.evaluate(() => window.h4text.getScript());
  const expected = execFileSync(cli, ["decode", demoRom, demoTable], { stdio: ["ignore", "pipe", "pipe"] });
  assert.deepEqual(Buffer.from(shown.split("\n").join("\r\n"), "latin1"), expected);
  // The demo kit the page carries: Try the demo opens the same image as the
  // demo kit's, which Save ROM file then writes (through the save picker
  // browser.mjs stands in for).
  const kitBefore = await logCount(page);
  await page.click("#try-demo");
  await page.waitForFunction((n) => document.querySelectorAll("#log > div").length >= n && window.h4text.idle(), {}, kitBefore + 3);
  await page.click("#download-rom");
  await page.waitForFunction(() => window.__h4savePicker.saves.length > 0);
  const kitImage = await page.evaluate(() => window.__h4savePicker.saves[0].bytes);
  assert.deepEqual(Buffer.from(kitImage), readFileSync(demoRom), "Try the demo");
  assert.deepEqual(requests, [], "the page asked for more than its own file");
  assert.deepEqual(errors, [], "the page had errors");
  console.log(`${pagePath}: opened from disk offline, decodes the demo image as h4text-cli does, and carries it`);
} finally {
  await browser.close();
}
