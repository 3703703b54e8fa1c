// The page's strings list below the editor, the strings' export and import
// (CSV, TSV, PO) and the comparison with another image: the same core code
// as the window's, checked against the companion (h4text-cli export,
// import and diff) on the demo kit.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launchBrowser, openPage, startServer } from "./browser.mjs";
import {
  cli,
  clickAndWait,
  cliOutput,
  demoRom,
  demoTable,
  downloadsOf,
  getScript,
  logLines,
  openDemo,
  read,
  runCli,
  tempDir,
  translateDemoScript,
  waitForLog,
} from "./support.mjs";

const site = process.env.H4_SITE;
if (!site) throw new Error("H4_SITE is not set: run the web tests through scripts/web-test.sh");

const setScript = (page, text) => page.evaluate((t) => window.h4text.setScript(t), text);
const nextFrame = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// The rows the list shows: each cell's text.
const shownRows = (page) =>
  page.$$eval("#strings-body tr", (rows) => rows.map((row) => Array.from(row.cells, (cell) => cell.textContent)));

// The bytes of the download `name` that `action` starts.
const downloadOf = async (page, name, action) => (await downloadsOf(page, [name], action))[0];

// Picks `file` in the input `input`; resolves to the Log lines it added once
// there are `count` of them.
async function pickAndLog(page, input, file, count) {
  const before = (await logLines(page)).length;
  await (await page.$(input)).uploadFile(file);
  return (await waitForLog(page, before + count)).slice(before);
}

describe("the page's strings", () => {
  let server;
  let browser;
  let page;
  let errors;
  let work;
  // The demo's script, pre-filled, and translated as the README does.
  let filled;
  let translated;

  before(async () => {
    server = await startServer(site);
    browser = await launchBrowser();
    ({ page, errors } = await openPage(browser, server.url));
    await openDemo(page);
    await clickAndWait(page, "#decode-filled");
    filled = await getScript(page);
    translated = translateDemoScript(filled, "\n");
    work = tempDir();
    writeFileSync(path.join(work, "translated.txt"), Buffer.from(translated, "latin1"));
    await page.click("#strings-panel summary");
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test("the list shows every string as typed, filters, sorts and goes to the block", async () => {
    await setScript(page, filled);
    await nextFrame(page);
    const all = await shownRows(page);
    // As many strings as the companion exports (the header row aside).
    const listed = path.join(work, "listed.csv");
    cliOutput(["export", demoRom, demoTable, path.join(work, "translated.txt"), "-o", listed]);
    const exported = read(listed).toString("utf8").split("\r\n").filter((line) => line !== "").length - 1;
    assert.ok(all.length > 10);
    assert.equal(all.length, exported);
    assert.equal(await page.$eval("#strings-count", (e) => e.textContent), `${all.length} of ${all.length} strings`);
    // Every string not translated yet, but the one whose original is empty.
    assert.deepEqual(new Set(all.map((row) => row[6])), new Set(["not translated", "nothing to translate"]));
    assert.equal(all.filter((row) => row[6] === "nothing to translate").length, 1);

    // Typed translations show at once.
    await setScript(page, translated);
    await nextFrame(page);
    const cases = [
      { status: "translated", text: "", originals: ["Buy", "Leave", "Sell"] },
      { status: "translated", text: "verk", originals: ["Sell"] },
      { status: "", text: "KAUFEN", originals: ["Buy", "Sell"] },
      { status: "does not fit", text: "", originals: [] },
    ];
    for (const c of cases) {
      await page.select("#strings-status", c.status);
      await page.$eval("#strings-filter", (input, text) => {
        input.value = text;
        input.dispatchEvent(new Event("input"));
      }, c.text);
      const rows = await shownRows(page);
      assert.deepEqual(rows.map((row) => row[2]).sort(), c.originals, JSON.stringify(c));
    }
    await page.select("#strings-status", "");
    await page.$eval("#strings-filter", (input) => {
      input.value = "";
      input.dispatchEvent(new Event("input"));
    });

    // A click on a column head sorts by it, a second click the other way.
    const bytesColumn = 4;
    const heads = await page.$$("#strings-head button");
    for (const order of ["ascending", "descending"]) {
      await heads[bytesColumn].click();
      const figures = (await shownRows(page)).map((row) => Number(row[bytesColumn]));
      const sorted = [...figures].sort((a, b) => (order === "ascending" ? a - b : b - a));
      assert.deepEqual(figures, sorted, order);
      assert.ok(figures[0] !== figures[figures.length - 1]);
      assert.equal(await page.$eval("#strings-head th:nth-child(5)", (e) => e.getAttribute("aria-sort")), order);
    }

    // A click on a row puts the cursor at the end of the block's text.
    const row = (await page.$$("#strings-body tr")).find(Boolean);
    const [number] = (await shownRows(page))[0];
    await row.click();
    const lines = translated.split("\n");
    const { line } = await page.evaluate(() => window.h4text.cursor());
    assert.equal(lines[line - 2], ".TEXT", `string ${number}: line ${line}`);
    assert.deepEqual(errors, []);
  });

  test("CSV and TSV exports are the companion's, and an edited CSV imports as the companion's import", async () => {
    await setScript(page, translated);
    for (const format of ["csv", "tsv"]) {
      const before = (await logLines(page)).length;
      const bytes = await downloadOf(page, `demo.${format}`, () => page.click(`#strings-export-${format}`));
      const out = path.join(work, `companion.${format}`);
      cliOutput(["export", demoRom, demoTable, path.join(work, "translated.txt"), "-o", out]);
      assert.deepEqual(bytes, read(out), format);
      const count = bytes.toString("utf8").split("\r\n").filter((line) => line !== "").length - 1;
      assert.deepEqual((await logLines(page)).slice(before), [`Exported: ${count} strings to 'demo.${format}'.`]);
    }

    // An edited table: one translation changed, one row with an id the
    // script does not have.
    const table = read(path.join(work, "companion.csv")).toString("utf8");
    const edited = table.replace("Kaufen", "Erwerben") + "_NoSuchLabel,Buy,Kaufen,,\r\n";
    assert.notEqual(edited, table);
    const file = path.join(work, "edited.csv");
    writeFileSync(file, edited);
    const expected = path.join(work, "expected.txt");
    const companion = runCli(["import", demoRom, demoTable, path.join(work, "translated.txt"), file, "-o", expected]);
    assert.equal(companion.status, 1);
    const log = await pickAndLog(page, "#strings-import", file, 2);
    const rows = edited.split("\r\n").filter((line) => line !== "").length;
    assert.match(log[0], new RegExp(`^Warning: 'edited\\.csv' row ${rows}, _NoSuchLabel: not taken: `));
    assert.match(log[1], /^Imported: 1 string, \d+ unchanged, 1 refused\.$/);
    assert.equal(await getScript(page), read(expected).toString("latin1"));

    // One edit: one undo brings the text back.
    await page.click("#editor .cm-content");
    await page.keyboard.down("Control");
    await page.keyboard.press("z");
    await page.keyboard.up("Control");
    assert.equal(await getScript(page), translated);

    // A file that does not read changes nothing.
    const broken = path.join(work, "broken.csv");
    writeFileSync(broken, 'id,original\r\n"open');
    const lines = await pickAndLog(page, "#strings-import", broken, 1);
    assert.match(lines[0], /^Error: 'broken\.csv' row \d+: /);
    assert.equal(await getScript(page), translated);
    // Nor does a file of another kind, said as the window says it.
    const other = path.join(work, "notes.txt");
    writeFileSync(other, "id,original,translation\r\n");
    assert.deepEqual(await pickAndLog(page, "#strings-import", other, 1), [
      "Error: 'notes.txt' is not a .csv, .tsv or .po file.",
    ]);
    assert.equal(await getScript(page), translated);
    assert.deepEqual(errors, []);
  });

  test("a PO export passes msgfmt --check; its edited msgstr imports, a fuzzy entry is not taken", async () => {
    await setScript(page, translated);
    const bytes = await downloadOf(page, "demo.po", () => page.click("#strings-export-po"));
    const file = path.join(work, "demo.po");
    writeFileSync(file, bytes);
    execFileSync("msgfmt", ["--check", "-o", "/dev/null", file]);
    const text = bytes.toString("utf8");
    assert.match(text, /\nmsgctxt "[^"]+"\nmsgid "Buy"\nmsgstr "Kaufen"\n/);
    assert.match(text, /#\. address [0-9A-F]{8}, room \d+ bytes\n/);

    // Sell's translation changed, Leave's marked fuzzy and changed, and an
    // entry for an id the script does not have.
    const changed = text
      .replace('msgstr "Verkaufen"', 'msgstr "Abgeben"')
      .replace(/(msgctxt "[^"]+"\nmsgid "Leave"\nmsgstr )"Gehen"/, '#, fuzzy\n$1"Weg"');
    assert.notEqual(changed, text);
    assert.ok(changed.endsWith("\n"));
    const unknownLine = changed.split("\n").length + 1;
    const edited = `${changed}\nmsgctxt "_NoSuchLabel"\nmsgid "Buy"\nmsgstr "Kaufen"\n`;
    const po = path.join(work, "edited.po");
    writeFileSync(po, edited);
    const expected = path.join(work, "expected-po.txt");
    const companion = runCli(["import", demoRom, demoTable, path.join(work, "translated.txt"), po, "-o", expected]);
    assert.equal(companion.status, 1, companion.stderr);
    assert.match(companion.stderr, new RegExp(`edited\\.po:${unknownLine}: refused: _NoSuchLabel: `));
    const log = await pickAndLog(page, "#strings-import", po, 2);
    assert.match(log[0], new RegExp(`^Warning: 'edited\\.po' row ${unknownLine}, _NoSuchLabel: not taken: `));
    assert.match(log[1], /^Imported: 1 string, \d+ unchanged, 1 refused, 1 fuzzy not taken\.$/);
    const script = await getScript(page);
    assert.equal(script, read(expected).toString("latin1"));
    assert.ok(script.includes("\nAbgeben\n") && script.includes("\nGehen\n"));

    // A PO file in another character set than UTF-8 is not read, and
    // changes nothing.
    const latin = path.join(work, "latin.po");
    writeFileSync(latin, Buffer.from(edited.replace(/charset=utf-8/i, "charset=ISO-8859-1").replace("Abgeben", "Abgebén"), "latin1"));
    const refused = await pickAndLog(page, "#strings-import", latin, 1);
    assert.match(refused[0], /^Error: Could not read the PO file 'latin\.po': the character set iso-8859-1 is not read here: save the file as UTF-8\.$/);
    assert.equal(await getScript(page), script);
    assert.deepEqual(errors, []);
  });

  test("a PO export's header is the companion's, field for field, dated alike", async () => {
    // Everything before the first entry: the header's msgid, msgstr and fields.
    const headerOf = (bytes) => bytes.toString("utf8").split("\n\n")[0];
    // Both in a zone half an hour off the hour, east of UTC.
    const zone = "Asia/Kolkata";
    const companion = path.join(work, "companion.po");
    const companionHeader = () => {
      execFileSync(cli, ["export", demoRom, demoTable, path.join(work, "translated.txt"), "-o", companion], {
        env: { ...process.env, TZ: zone },
        stdio: ["ignore", "ignore", "pipe"],
      });
      return headerOf(read(companion));
    };
    await setScript(page, translated);
    await page.emulateTimezone(zone);
    try {
      // The page's export falls between two of the companion's: its date is
      // one of theirs (they differ only when a minute ends in between).
      const before = companionHeader();
      const shown = headerOf(await downloadOf(page, "demo.po", () => page.click("#strings-export-po")));
      const after = companionHeader();
      assert.ok(shown === before || shown === after, `${shown}\n-- is not the companion's --\n${before}`);
      assert.match(shown, /\n"Project-Id-Version: demo\\n"\n/);
      assert.match(shown, /\n"PO-Revision-Date: \d{4}-\d\d-\d\d \d\d:\d\d\+0530\\n"\n/);
    } finally {
      await page.emulateTimezone();
    }
    assert.deepEqual(errors, []);
  });

  test("compare with an image or a patch lists the strings that differ, as the companion's diff", async () => {
    // The image and a patch of it, built by the companion from the
    // translated script; the page's image is the demo as it came.
    const script = path.join(work, "translated.txt");
    const inserted = path.join(work, "inserted.nes");
    const patch = path.join(work, "inserted.ips");
    cliOutput(["insert", demoRom, demoTable, script, "-o", inserted]);
    cliOutput(["insert", demoRom, demoTable, script, "--ips", patch]);
    const expected = cliOutput(["diff", demoRom, inserted, demoTable]).toString("utf8");
    const summary = expected.trimEnd().split("\n").pop();
    assert.match(summary, /^[1-9]\d* of \d+ strings differ$/);
    for (const file of [inserted, patch]) {
      const log = await pickAndLog(page, "#strings-compare", file, 1);
      assert.deepEqual(log, [`Compared with '${path.basename(file)}': ${summary}.`]);
      assert.equal(await page.$eval("#compare", (e) => e.hidden), false);
      assert.equal(await page.$eval("#compare-list", (e) => e.textContent), expected, file);
    }

    // A patch made for another image is refused by the core.
    const wrong = path.join(work, "wrong.bps");
    writeFileSync(wrong, Buffer.concat([Buffer.from("BPS1"), Buffer.alloc(16)]));
    const lines = await pickAndLog(page, "#strings-compare", wrong, 1);
    assert.match(lines[0], /^Error: /);
    assert.deepEqual(errors, []);
  });
});
