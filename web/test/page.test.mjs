// The built page in headless Chromium: the window's commands through its
// controls, with files picked through its file inputs or dropped, questions
// answered in its dialog, and results downloaded and compared byte for byte
// with the companion (h4text-cli).
import assert from "node:assert/strict";
import { cpSync, existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, test } from "node:test";
import { launchBrowser, openOffline, openPage, startServer, waitUntilReady } from "./browser.mjs";
import { tileRows } from "./nes_screen.mjs";
import {
  clickAndWait,
  cliOutput,
  COMPLETED,
  DEMO_EMPTIED_WARNING,
  demoRom,
  demoTable,
  getScript,
  logLines,
  openDemo,
  read,
  runCli,
  tempDir,
  translateDemoScript,
  waitForLastLog,
  waitForLog,
} from "./support.mjs";

const site = process.env.H4_SITE;
if (!site) throw new Error("H4_SITE is not set: run the web tests through scripts/web-test.sh");

const ROM_QUESTION = "ROM data modified. Save data back to the ROM file?";
const TEXT_QUESTION = "TEXT data modified. Save it to a file?";

// The bytes of the file `name` once it is downloaded into `folder` or
// written through the save picker (fakeSavePicker) after `saves` files.
async function waitForDownload(page, folder, name, saves) {
  const file = path.join(folder, name);
  for (let tries = 0; tries < 200; ++tries) {
    const pending = readdirSync(folder).some((entry) => entry.endsWith(".crdownload"));
    if (existsSync(file) && !pending) return read(file);
    const written = await page.evaluate(
      (n, after) => window.__h4savePicker?.saves.slice(after).find((save) => save.name === n)?.bytes ?? null,
      name,
      saves,
    );
    if (written) return Buffer.from(written);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no download of ${name} in ${folder}: ${readdirSync(folder).join(", ")}`);
}

// Runs `action` (a click...) and returns the bytes of the file it saved:
// downloaded, in a folder of its own so that no earlier download can stand
// in for it, or written through the save picker.
const cdpSessions = new WeakMap();
async function downloadOf(page, name, action) {
  const folder = tempDir();
  if (!cdpSessions.has(page)) cdpSessions.set(page, await page.createCDPSession());
  await cdpSessions
    .get(page)
    .send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  const saves = await page.evaluate(() => window.__h4savePicker?.saves.length ?? 0);
  await action();
  return waitForDownload(page, folder, name, saves);
}
const download = (page, button, name) => downloadOf(page, name, () => page.click(button));

const crlf = (text) => Buffer.from(text.split("\n").join("\r\n"), "latin1");
const setScript = (page, text) => page.evaluate((t) => window.h4text.setScript(t), text);

async function pick(page, input, file) {
  await (await page.$(input)).uploadFile(file);
}

// Waits for the question dialog; returns its caption and text.
async function question(page) {
  await page.waitForSelector("#question:not([hidden])", { timeout: 10000 });
  return page.evaluate(() => [
    document.getElementById("question-caption").textContent,
    document.getElementById("question-text").textContent,
  ]);
}

// The demo script, translated, inserted; returns the image the companion
// makes of it.
async function insertTranslation(page) {
  await clickAndWait(page, "#decode-filled");
  const edited = translateDemoScript(await getScript(page), "\n");
  await setScript(page, edited);
  await page.click("#insert");
  await waitForLastLog(page, COMPLETED);
  const dir = tempDir();
  writeFileSync(path.join(dir, "script.txt"), crlf(edited));
  cliOutput(["insert", demoRom, demoTable, path.join(dir, "script.txt"), "-o", path.join(dir, "t.nes")]);
  return { edited, image: read(path.join(dir, "t.nes")) };
}

// A browser and a server of the test's own (and so a storage of its own).
function withPage(body, options = {}) {
  return async () => {
    const server = await startServer(site);
    const browser = await launchBrowser();
    try {
      await body(await openPage(browser, server.url, options), server);
    } finally {
      await browser.close();
      server.stop();
    }
  };
}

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

  test("picks the demo image and table, names them as picked, and decodes", async () => {
    await openDemo(page);
    const log = await logLines(page);
    assert.equal(log[0], "'demo.nes' loaded successfully!");
    assert.equal(log[2], "Table file 'demo.tbl' loaded successfully!");
    assert.equal(await page.$eval("#table-name", (e) => e.textContent), "demo.tbl");
    assert.equal(await page.$eval("#encoding", (e) => e.value), "latin-1");

    await clickAndWait(page, "#decode");
    assert.deepEqual(crlf(await getScript(page)), cliOutput(["decode", demoRom, demoTable]));
    await clickAndWait(page, "#decode-filled");
    assert.deepEqual(crlf(await getScript(page)), cliOutput(["decode", demoRom, demoTable, "--filled"]));
  });

  test("an edited script shows its room, inserts, and downloads as the companion writes it", async () => {
    const edited = translateDemoScript(await getScript(page), "\n");
    await setScript(page, edited);

    const scriptFile = path.join(work, "script.txt");
    writeFileSync(scriptFile, crlf(edited));
    const report = runCli(["insert", demoRom, demoTable, scriptFile, "--dry-run"]).stdout.toString();
    const [room, left] = [/(\d+) bytes of room/, /left: +(\d+)/].map((p) => report.match(p)[1]);
    await page.waitForFunction(
      (text) => document.getElementById("room").textContent === text,
      { timeout: 5000 },
      `Room: ${left} of ${room} bytes left, 1 warning`,
    );
    assert.deepEqual(await page.evaluate(() => window.h4text.marks()), [DEMO_EMPTIED_WARNING]);

    const before = (await logLines(page)).length;
    await page.click("#insert");
    await waitForLastLog(page, COMPLETED);
    assert.equal((await logLines(page))[before], "Inserting '(text view)'.");

    const [image, ips, bps] = ["t.nes", "t.ips", "t.bps"].map((name) => path.join(work, name));
    cliOutput(["insert", demoRom, demoTable, scriptFile, "-o", image]);
    cliOutput(["insert", demoRom, demoTable, scriptFile, "--ips", ips]);
    cliOutput(["insert", demoRom, demoTable, scriptFile, "--bps", bps]);
    assert.deepEqual(await download(page, "#download-ips", "demo.ips"), read(ips));
    assert.deepEqual(await download(page, "#download-bps", "demo.bps"), read(bps));
    const saved = await download(page, "#download-rom", "demo.nes");
    assert.notDeepEqual(saved, read(demoRom));
    assert.deepEqual(saved, read(image));
    assert.equal(await page.$eval("#rom-name", (e) => e.textContent), "demo.nes");
    assert.deepEqual(errors, []);
  });

  test("a character that is not a single byte is refused and marked where it is", async () => {
    await setScript(page, ".PTRLIST 0\n\u20ac");
    const before = (await logLines(page)).length;
    await page.click("#insert");
    const log = await waitForLog(page, before + 1);
    assert.deepEqual(log.slice(before), [
      "Error: TEXT data holds a character that is not a single byte. Line 2, column 1: '\u20ac' (U+20AC); 1 such character in all.",
    ]);
    assert.deepEqual(await page.evaluate(() => window.h4text.marks()), [
      { line: 2, column: 1, editorColumn: 1, severity: "error", message: "the character '\u20ac' (U+20AC) is not a single byte" },
    ]);
  });

  test("every failing line is marked, and a failed insertion puts the cursor on its line", async () => {
    // The text typed before is dropped.
    await page.click("#decode-filled");
    assert.deepEqual(await question(page), ["Save modified TEXT data...", TEXT_QUESTION]);
    await page.click("#question-no");
    await page.waitForFunction(() => window.h4text.idle());
    const lines = (await getScript(page)).split("\n");
    const first = lines.indexOf("Kaufen");
    const second = lines.indexOf("Gehen");
    assert.ok(first > 0 && second > first);
    lines[first] = "Kauf\u00e9n";
    lines[second] = "Geh\u00a7n";
    await setScript(page, lines.join("\n"));
    const marks = await page.evaluate(() => window.h4text.marks());
    assert.deepEqual(
      marks.map(({ line, column, severity }) => [line, column, severity]),
      [[first + 1, 5, "error"], [second + 1, 4, "error"]],
    );
    assert.match(marks[0].message, /^no table entry for the character '\u00e9'/);
    assert.match(await page.$eval("#failure", (e) => e.textContent), new RegExp(`^\\(text view\\):${first + 1}:5: error: `));
    // The editor shows them as errors; the list under it leads to each.
    await page.click("#marks li:last-child");
    assert.deepEqual(await page.evaluate(() => window.h4text.cursor()), { line: second + 1, column: 4 });
    await page.waitForFunction(() =>
      [...document.querySelectorAll(".cm-line.h4-error-line")].some((row) => row.textContent === "Geh\u00a7n"),
    );

    await page.evaluate(() => window.h4text.setScript(window.h4text.getScript()));
    await page.click("#insert");
    await page.waitForFunction(() => document.querySelector("#log > div:last-child").textContent.startsWith("(text view):"));
    const log = await logLines(page);
    assert.equal(log.at(-2), "       Changes from this file were undone.");
    assert.match(log.at(-1), new RegExp(`^\\(text view\\):${first + 1}:5: error: no table entry for the character '\u00e9'`));
    assert.deepEqual(await page.evaluate(() => window.h4text.cursor()), { line: first + 1, column: 5 });
    // The image is still the one the first insertion made.
    assert.deepEqual(await download(page, "#download-rom", "demo.nes"), read(path.join(work, "t.nes")));
  });
});

describe("questions", () => {
  test("opening an image over changes: Cancel and Escape keep them, Yes downloads them first", withPage(async ({ page }) => {
    await openDemo(page);
    const { image } = await insertTranslation(page);
    assert.equal(await page.$eval("#rom-name", (e) => e.textContent), "demo.nes (changed)");

    for (const answer of ["cancel", "escape"]) {
      await pick(page, "#rom-file", demoRom);
      assert.deepEqual(await question(page), ["Save modified ROM data...", ROM_QUESTION]);
      if (answer === "cancel") await page.click("#question-cancel");
      else await page.keyboard.press("Escape");
      await page.waitForSelector("#question", { hidden: true });
      await page.waitForFunction(() => window.h4text.idle());
      assert.equal(await page.$eval("#rom-name", (e) => e.textContent), "demo.nes (changed)", answer);
    }

    const saved = await downloadOf(page, "demo.nes", async () => {
      await pick(page, "#rom-file", demoRom);
      await question(page);
      await page.click("#question-yes");
    });
    assert.deepEqual(saved, image);
    await waitForLastLog(page, COMPLETED);
    const log = await logLines(page);
    assert.ok(log.includes("ROM data was saved to 'demo.nes'."), log.join("\n"));
    assert.equal(await page.$eval("#rom-name", (e) => e.textContent), "demo.nes");
  }));

  // Yes before an image is replaced: saved only once the save picker wrote
  // the file; a picker cancelled or refused keeps the image and its
  // changes; without a picker the image is handed over as a download, and
  // not called saved.
  for (const { picker, loads, line } of [
    { picker: "cancel", loads: false, line: null },
    { picker: "refuse", loads: false, line: /^Error: 'demo\.nes' could not be written \(.+\); nothing was saved\.$/ },
    { picker: "gone", loads: true, line: /^'demo\.nes' was handed to the browser as a download\.$/ },
  ]) {
    test(`opening an image over changes, Yes, the save picker ${picker}`, withPage(async ({ page }) => {
      await openDemo(page);
      const { image } = await insertTranslation(page);
      const before = await logLines(page);
      const action = async () => {
        await pick(page, "#rom-file", demoRom);
        await question(page);
        await page.click("#question-yes");
        await page.waitForSelector("#question", { hidden: true });
        await page.waitForFunction(() => window.h4text.idle());
      };
      if (picker === "gone") assert.deepEqual(await downloadOf(page, "demo.nes", action), image);
      else await action();
      const log = (await logLines(page)).slice(before.length);
      assert.ok(!log.some((l) => l.startsWith("ROM data was saved")), log.join("\n"));
      if (line) assert.ok(log.some((l) => line.test(l)), log.join("\n"));
      else assert.deepEqual(log, []);
      assert.equal(await page.$eval("#rom-name", (e) => e.textContent), loads ? "demo.nes" : "demo.nes (changed)");
    }, { savePicker: picker }));
  }

  test("decoding over typed text: Yes downloads the text first, No drops it", withPage(async ({ page }) => {
    await openDemo(page);
    await clickAndWait(page, "#decode");
    const template = await getScript(page);
    await page.click(".cm-content");
    await page.keyboard.press("Home");
    await page.keyboard.type("; mine \u00e9");
    const typed = await getScript(page);
    assert.notEqual(typed, template);

    const saved = await downloadOf(page, "demo.txt", async () => {
      await page.click("#decode");
      assert.deepEqual(await question(page), ["Save modified TEXT data...", TEXT_QUESTION]);
      await page.click("#question-yes");
    });
    assert.deepEqual(saved, crlf(typed));
    await page.waitForFunction((t) => window.h4text.getScript() === t, {}, template);

    await page.click(".cm-content");
    await page.keyboard.type("x");
    await page.click("#decode-filled");
    await question(page);
    await page.click("#question-no");
    await page.waitForFunction(() => window.h4text.idle());
    assert.deepEqual(crlf(await getScript(page)), cliOutput(["decode", demoRom, demoTable, "--filled"]));
  }));
});

describe("the Log", () => {
  test("shows a line as the window's Log does: control characters as \\xNN", withPage(async ({ page }) => {
    const folder = tempDir();
    const name = "demo\u001b[31m\tx.tbl";
    cpSync(demoTable, path.join(folder, name));
    await pick(page, "#table-file", path.join(folder, name));
    await waitForLastLog(page, "Table file 'demo\\x1B[31m\\x09x.tbl' loaded successfully!");
  }));
});

describe("layout", () => {
  // Window sizes in CSS pixels: the common screens, a phone, a wide screen,
  // and a 1366x768 laptop at 200% zoom.
  const SIZES = [
    [800, 600], [1024, 768], [1366, 657], [1920, 1080], [320, 568], [2560, 1440], [683, 384],
  ];
  test("the editor has room for 12 lines at least, and nothing covers it, at every size", withPage(async ({ page }) => {
    await openDemo(page);
    await clickAndWait(page, "#decode");
    // A failing line, so that the list of errors is shown too.
    await setScript(page, `${await getScript(page)}\n\u20ac`);
    for (const [width, height] of SIZES) {
      await page.setViewport({ width, height });
      await new Promise((resolve) => setTimeout(resolve, 100));
      const layout = await page.evaluate(() => {
        const box = (selector) => {
          const r = document.querySelector(selector).getBoundingClientRect();
          return { selector, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        };
        const line = document.querySelector(".cm-line").getBoundingClientRect().height;
        return {
          lines: document.querySelector(".cm-scroller").clientHeight / line,
          wide: document.documentElement.scrollWidth,
          editor: box("#editor"),
          others: ["#toolbar", "#play", "#play-screen", "#statusbar", "#marks", "#log-section"].map(box),
        };
      });
      const size = `${width}x${height}`;
      assert.ok(layout.lines >= 12, `${size}: ${layout.lines.toFixed(1)} lines`);
      assert.ok(layout.wide <= width, `${size}: the page is ${layout.wide} pixels wide`);
      assert.ok(layout.editor.right <= width, `${size}: the editor ends at ${layout.editor.right}`);
      // A long script scrolls inside the editor: on a laptop's screen and
      // up, the room line under it stays in the window.
      const status = layout.others.find((other) => other.selector === "#statusbar");
      if (width >= 1024) assert.ok(status.bottom <= height, `${size}: the room line ends at ${status.bottom}`);
      for (const other of layout.others) {
        const overlaps =
          other.left < layout.editor.right && other.right > layout.editor.left &&
          other.top < layout.editor.bottom && other.bottom > layout.editor.top;
        assert.ok(!overlaps, `${size}: ${other.selector} lies over the editor: ${JSON.stringify([other, layout.editor])}`);
      }
    }
  }));
});

describe("text encoding", () => {
  test("a switch shows the same bytes, each byte that is no UTF-8 character as its value; a text the old encoding cannot save is refused with the window's words", withPage(async ({ page }) => {
    await page.click(".cm-content");
    await page.keyboard.type("Gr\u00fc\u00df dich");
    const shown = () => page.$eval(".cm-line", (line) => line.textContent);
    await page.select("#encoding", "utf-8");
    await page.waitForFunction(() => window.h4text.getScript() !== "Gr\u00fc\u00df dich");
    // The bytes FC and DF are no UTF-8: shown as themselves, and kept.
    assert.equal(await shown(), "Gr<FC><DF> dich");
    assert.equal(await page.$eval("#encoding", (e) => e.value), "utf-8");
    await page.keyboard.type("!");
    await page.select("#encoding", "latin-1");
    await page.waitForFunction(() => window.h4text.getScript().startsWith("Gr\u00fc"));
    assert.equal(await getScript(page), "Gr\u00fc\u00df dich!");
    assert.equal(await shown(), "Gr\u00fc\u00df dich!");
    assert.deepEqual(await logLines(page), []);

    // A character one byte cannot hold: the window's refusal, and the
    // encoding and the text stay.
    await page.keyboard.type("\u20ac");
    await page.select("#encoding", "utf-8");
    await waitForLastLog(
      page,
      "Error: The text holds a character that one byte per character cannot save; the text encoding was not switched.",
    );
    assert.equal(await page.$eval("#encoding", (e) => e.value), "latin-1");
    assert.equal(await getScript(page), "Gr\u00fc\u00df dich!\u20ac");
  }));
});

describe("accessibility", () => {
  const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
  // axe-core's serious and critical findings on the page as it stands.
  async function axeFindings(page) {
    if (!(await page.evaluate(() => typeof window.axe === "object"))) await page.addScriptTag({ content: axeSource });
    const { violations } = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
    return violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  }

  test("axe-core finds nothing serious: empty, with errors listed, and with a question open", withPage(async ({ page }) => {
    assert.deepEqual(await axeFindings(page), [], "empty");
    await openDemo(page);
    await clickAndWait(page, "#decode");
    await setScript(page, `${await getScript(page)}\n\u20ac`);
    await page.waitForSelector("#marks li");
    assert.deepEqual(await axeFindings(page), [], "a long script, with errors");
    await page.click("#decode-filled");
    await question(page);
    assert.deepEqual(await axeFindings(page), [], "a question open");
  }));

  test("the editor is named, the room and new errors are announced, the pickers name the file in use", withPage(async ({ page }) => {
    const name = (selector) =>
      page.evaluate(async (s) => {
        const node = document.querySelector(s);
        return node.getAttribute("aria-label") ?? node.labels?.[0]?.textContent.trim() ?? null;
      }, selector);
    assert.equal(await page.$eval(".cm-content", (e) => e.getAttribute("aria-label")), "Script");
    // The room figure and the failure lie in a polite live region.
    assert.equal(await page.$eval("#statusbar", (e) => e.getAttribute("role")), "status");
    assert.equal(await page.$eval("#statusbar", (e) => e.getAttribute("aria-live")), "polite");
    await openDemo(page);
    // Each picker says which file is in use, on the screen and to a
    // screen reader (its description).
    for (const [input, file] of [["#rom-file", "demo.nes"], ["#table-file", "demo.tbl"]]) {
      const described = await page.$eval(input, (e) =>
        (e.getAttribute("aria-describedby") ?? "").split(" ").map((id) => document.getElementById(id)?.textContent ?? "").join(" "));
      assert.match(described, new RegExp(file.replace(".", "\\.")), input);
      const visible = await page.$eval(input, (e) => {
        const r = e.getBoundingClientRect();
        return r.width > 2 && r.height > 2 && getComputedStyle(e).opacity !== "0";
      });
      assert.equal(visible, false, `${input}: the browser's own "No file chosen" is not shown`);
    }
    assert.ok(await name("#rom-file"));
  }));

  test("the error list is reached and used with the keyboard; the question keeps the focus until answered", withPage(async ({ page }) => {
    await openDemo(page);
    await clickAndWait(page, "#decode");
    const lines = (await getScript(page)).split("\n");
    lines.push("\u20ac");
    await setScript(page, lines.join("\n"));
    await page.waitForSelector("#marks li");
    // Tab from the editor's neighbours reaches the list's entry.
    await page.focus("#play-start");
    let reached = false;
    for (let i = 0; i < 40 && !reached; ++i) {
      await page.keyboard.press("Tab");
      reached = await page.evaluate(() => document.activeElement?.closest("#marks") !== null);
    }
    assert.ok(reached, "Tab reaches the list of errors");
    // The first entry; the next one Tab away.
    const marks = await page.evaluate(() => window.h4text.marks());
    assert.ok(marks.length >= 2);
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    assert.deepEqual(await page.evaluate(() => window.h4text.cursor()), { line: marks[1].line, column: marks[1].editorColumn });
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains("cm-content")), true);

    await page.click("#decode-filled");
    await question(page);
    const inDialog = () => page.evaluate(() => document.getElementById("question").contains(document.activeElement));
    for (const key of ["Tab", "Tab", "Tab", "Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab"]) {
      if (key.startsWith("Shift")) {
        await page.keyboard.down("Shift");
        await page.keyboard.press("Tab");
        await page.keyboard.up("Shift");
      } else await page.keyboard.press(key);
      assert.equal(await inDialog(), true, key);
    }
    await page.keyboard.press("Escape");
    await page.waitForSelector("#question", { hidden: true });
  }));
});

// Waits until the Log holds `line` (the core may add notes after it).
const waitForLogLine = (page, line) =>
  page.waitForFunction(
    (text) => [...document.querySelectorAll("#log > div")].some((row) => row.textContent === text),
    { timeout: 10000 },
    line,
  );

describe("saving", () => {
  const names = async (page) => [await page.$eval("#rom-name", (e) => e.textContent), await page.$eval("#script-name", (e) => e.textContent)];
  const SAVES = [
    { kind: "image", button: "#download-rom", name: "demo.nes", saved: "ROM data was saved to 'demo.nes'.", after: ["demo.nes", "demo.txt (changed)"] },
    { kind: "script", button: "#download-script", name: "demo.txt", saved: "Success: TEXT data saved to 'demo.txt'.", after: ["demo.nes (changed)", "demo.txt"] },
  ];

  for (const save of SAVES) {
    test(`the ${save.kind} through the save picker: written and said so, or nothing changes`, withPage(async ({ page }) => {
      await openDemo(page);
      const { edited, image } = await insertTranslation(page);
      const expected = save.kind === "image" ? image : crlf(edited);
      // The first save names the script after the image; later ones keep it.
      await page.evaluate(() => { window.__h4savePicker.mode = "write"; });
      await downloadOf(page, "demo.txt", () => page.click("#download-script"));
      await setScript(page, edited);
      const changed = ["demo.nes (changed)", "demo.txt (changed)"];
      assert.deepEqual(await names(page), changed);

      for (const mode of ["cancel", "refuse"]) {
        const before = await logLines(page);
        await page.evaluate((m) => { window.__h4savePicker.mode = m; }, mode);
        const picks = await page.evaluate(() => window.__h4savePicker.picks);
        await page.click(save.button);
        await page.waitForFunction((n) => window.__h4savePicker.picks > n && window.h4text.idle(), {}, picks);
        await new Promise((resolve) => setTimeout(resolve, 100));
        const log = await logLines(page);
        if (mode === "cancel") assert.deepEqual(log, before, mode);
        else {
          assert.deepEqual(log.slice(0, before.length), before);
          assert.deepEqual(log.slice(before.length).length, 1, log.join("\n"));
          assert.match(log.at(-1), new RegExp(`^Error: '${save.name}' could not be written \\(.+\\); nothing was saved\\.$`));
        }
        assert.deepEqual(await names(page), changed, mode);
        assert.equal(await page.evaluate(() => window.h4text.unsaved()), true, mode);
      }

      await page.evaluate(() => { window.__h4savePicker.mode = "write"; });
      assert.deepEqual(await downloadOf(page, save.name, () => page.click(save.button)), expected);
      await waitForLogLine(page, save.saved);
      assert.deepEqual(await names(page), save.after);
    }));

    test(`the ${save.kind} as a download: handed over, and changed until the user says it is safe`, withPage(async ({ page }) => {
      await openDemo(page);
      const { edited, image } = await insertTranslation(page);
      const expected = save.kind === "image" ? image : crlf(edited);
      const before = await logLines(page);
      assert.deepEqual(await downloadOf(page, save.name, () => page.click(save.button)), expected);
      await waitForLastLog(
        page,
        `'${save.name}' was handed to the browser as a download; the work stays marked as changed until you say the file is safe.`,
      );
      assert.equal((await logLines(page)).length, before.length + 1);
      assert.deepEqual(await names(page), ["demo.nes (changed)", save.kind === "image" ? "no file (changed)" : "demo.txt (changed)"]);
      assert.equal(await page.evaluate(() => window.h4text.unsaved()), true);
      // Kept in the browser's storage as changed work: a reload restores it.
      const check = `#save-check-${save.kind === "image" ? "rom" : "text"}`;
      assert.equal(await page.$eval(check, (e) => e.hidden), false);
      assert.match(await page.$eval(check, (e) => e.textContent), new RegExp(`'${save.name}' was handed to the browser`));

      await page.click(`${check}-done`);
      await waitForLogLine(page, save.saved);
      await page.waitForFunction(() => window.h4text.idle());
      assert.deepEqual(await names(page), save.kind === "image" ? ["demo.nes", "no file (changed)"] : save.after);
      assert.equal(await page.$eval(check, (e) => e.hidden), true);
    }, { savePicker: "gone" }));
  }
});

describe("script files", () => {
  test("Open script and Download script give back every byte, 0x80 to 0xFF included", withPage(async ({ page }) => {
    await openDemo(page);
    const bytes = [];
    for (let b = 0x80; b <= 0xff; ++b) {
      bytes.push(b);
      if (b % 16 === 15) bytes.push(0x0d, 0x0a);
    }
    const dir = tempDir();
    const file = path.join(dir, "high bytes.txt");
    writeFileSync(file, Buffer.from([0x41, 0x0d, 0x0a, ...bytes]));
    await pick(page, "#script-file", file);
    await waitForLastLog(page, "Success: TEXT data loaded from 'high bytes.txt'.");
    assert.equal(await page.$eval("#script-name", (e) => e.textContent), "high bytes.txt");
    assert.deepEqual(await download(page, "#download-script", "high bytes.txt"), read(file));
    await waitForLastLog(page, "Success: TEXT data saved to 'high bytes.txt'.");
  }));

  test("a dropped script opens as a script; a dropped image and table as themselves", withPage(async ({ page }) => {
    const files = [
      { name: "demo.tbl", bytes: [...read(demoTable)] },
      { name: "demo.nes", bytes: [...read(demoRom)] },
      { name: "script.txt", bytes: [...Buffer.from(".PTRLIST $1\r\n")] },
    ];
    await page.evaluate((list) => {
      const transfer = new DataTransfer();
      for (const { name, bytes } of list) transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.getElementById("editor").dispatchEvent(
        new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }),
      );
    }, files);
    await waitForLastLog(page, "Success: TEXT data loaded from 'script.txt'.");
    assert.deepEqual(await logLines(page), [
      "Table file 'demo.tbl' loaded successfully!",
      "'demo.nes' loaded successfully!",
      COMPLETED,
      "Success: TEXT data loaded from 'script.txt'.",
    ]);
    assert.equal(await getScript(page), ".PTRLIST $1\n");
    assert.equal(await page.$eval("#table-name", (e) => e.textContent), "demo.tbl");
  }));

  // Dropped on the editor's text itself, a file is opened as anywhere else
  // on the page, never pasted into the script.
  test("a file dropped on the editor's text opens and is not pasted", withPage(async ({ page }) => {
    await setScript(page, "; my script\n");
    await page.evaluate((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], "demo.tbl"));
      const content = document.querySelector("#editor .cm-content");
      const box = content.getBoundingClientRect();
      for (const type of ["dragenter", "dragover", "drop"]) {
        content.dispatchEvent(
          new DragEvent(type, {
            bubbles: true,
            cancelable: true,
            dataTransfer: transfer,
            clientX: box.left + 5,
            clientY: box.top + 5,
          }),
        );
      }
    }, [...read(demoTable)]);
    await waitForLastLog(page, "Table file 'demo.tbl' loaded successfully!");
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await getScript(page), "; my script\n");
    assert.equal(await page.$eval("#table-name", (e) => e.textContent), "demo.tbl");
    assert.deepEqual(await logLines(page), ["Table file 'demo.tbl' loaded successfully!"]);
  }));

  // Beside each marked line the margin shows what it is: a red cross for an
  // error, an amber triangle for a warning, each saying what it is.
  test("the margin tells errors from warnings and says what each is", withPage(async ({ page }) => {
    await openDemo(page);
    await setScript(page, ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nA\u00a7\n[$4]\n.ENDT\n");
    await page.waitForSelector(".h4-mark-gutter .h4-mark-error");
    const symbols = await page.$$eval(".h4-mark-gutter .cm-gutterElement", (elements) =>
      elements
        // The gutter's spacer, which only sets its width, says nothing.
        .filter((element) => element.firstElementChild?.title)
        .map((element) => [element.firstElementChild.className, element.firstElementChild.title]),
    );
    assert.equal(symbols.length, 2, JSON.stringify(symbols));
    assert.equal(symbols[0][0], "h4-mark-error");
    assert.match(symbols[0][1], /^error: no table entry for the character '\u00a7'/);
    assert.equal(symbols[1][0], "h4-mark-warning");
    assert.match(symbols[1][1], /^warning: '\[\$4\]' is not a raw code/);
    const colours = await page.$$eval(".h4-mark-error:not([title='']), .h4-mark-warning", (elements) =>
      elements.map((element) => getComputedStyle(element).color),
    );
    assert.notEqual(colours[0], colours[1]);
  }));

  test("a UTF-8 table turns the view to UTF-8, where its letters can be typed", withPage(async ({ page }) => {
    await openDemo(page);
    const dir = tempDir();
    const table = path.join(dir, "umlaut.tbl");
    writeFileSync(table, Buffer.concat([read(demoTable), Buffer.from("\r\nE0=\u00fc\r\nE1=\u00df\r\n", "utf8")]));
    await pick(page, "#table-file", table);
    await waitForLastLog(page, "Table file 'umlaut.tbl' loaded successfully!");
    assert.equal(await page.$eval("#encoding", (e) => e.value), "utf-8");
    await clickAndWait(page, "#decode-filled");
    const lines = translateDemoScript(await getScript(page), "\n").split("\n");
    lines[lines.indexOf("Kaufen")] = "Gr\u00fc\u00dfe";
    await setScript(page, lines.join("\n"));
    assert.deepEqual(await page.evaluate(() => window.h4text.marks()), [DEMO_EMPTIED_WARNING]);
    const before = (await logLines(page)).length;
    await page.click("#insert");
    await waitForLastLog(page, COMPLETED);
    assert.ok((await logLines(page)).length > before);
  }));
});

describe("work kept in the browser", () => {
  test("a reload asks first, then restores the text and the changed image", withPage(async ({ page, dialogs }) => {
    await openDemo(page);
    const { image } = await insertTranslation(page);
    await page.click(".cm-content");
    await page.keyboard.type("; typed");
    const typed = await getScript(page);
    await page.evaluate(() => window.h4text.stored());
    assert.equal(await page.evaluate(() => window.h4text.unsaved()), true);

    await page.reload();
    await waitUntilReady(page);
    assert.ok(dialogs.includes("beforeunload"), dialogs.join(", "));
    const restored = await logLines(page);
    assert.equal(restored.length, 1, restored.join("\n"));
    assert.match(
      restored[0],
      /^Restored from this browser's storage: 'demo\.nes' \(changed\), table 'demo\.tbl', the text view \(changed\), as kept at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.$/,
    );
    assert.equal(await getScript(page), typed);
    assert.equal(await page.$eval("#rom-name", (e) => e.textContent), "demo.nes (changed)");
    assert.deepEqual(await download(page, "#download-rom", "demo.nes"), image);
  }));
});

describe("the editor", () => {
  test("colours directives, labels, comments, block marks, text and [$HH] codes apart", withPage(async ({ page }) => {
    await setScript(page, "; a comment\n.START-TEXT $2F07D\n_Label_1:\n.TEXT\nplain[$41]\n; not a comment here\n.ENDT");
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
    }, ["; a comment", ".START-TEXT", "_Label_1", ".TEXT", "plain", "[$41]", "; not a comment here"]);
    const kinds = {
      comment: colours["; a comment"],
      directive: colours[".START-TEXT"],
      label: colours["_Label_1"],
      block: colours[".TEXT"],
      text: colours.plain,
      code: colours["[$41]"],
    };
    assert.equal(new Set(Object.values(kinds)).size, 6, JSON.stringify(kinds));
    // Inside a block a line beginning with ";" is text, not a comment.
    assert.equal(colours["; not a comment here"], kinds.text);
  }));

  test("the warm-up after a load leaves no trace, and Decode Text then shows the companion's script", withPage(async ({ page }) => {
    assert.equal(await page.evaluate(() => window.h4text.warmedUp()), false, "none before a load");
    await openDemo(page);
    assert.equal(await page.evaluate(() => window.h4text.warmedUp()), true);
    assert.equal(await getScript(page), "");
    // The loads' own lines and no more (the warm-up may have run before the
    // loads' last line came).
    assert.deepEqual(await logLines(page), [
      "'demo.nes' loaded successfully!",
      COMPLETED,
      "Table file 'demo.tbl' loaded successfully!",
    ]);
    assert.equal(await page.$(".h4-warm-up"), null, "its editor is gone");
    assert.equal(await page.evaluate(() => window.h4text.unsaved()), false);
    await clickAndWait(page, "#decode");
    assert.deepEqual(crlf(await getScript(page)), cliOutput(["decode", demoRom, demoTable]));
  }));

  test("the room figure follows each key press within a frame, also while one keeps typing", withPage(async ({ page }) => {
    await openDemo(page);
    await clickAndWait(page, "#decode-filled");
    const lines = (await getScript(page)).split("\n");
    const at = lines.indexOf("Buy");
    assert.ok(at > 0);
    const left = async () => Number((await page.$eval("#room", (e) => e.textContent)).match(/^Room: (\d+) of/)[1]);
    await page.evaluate(() => window.h4text.setScript(window.h4text.getScript()));
    await page.waitForFunction(() => document.getElementById("room").textContent.startsWith("Room: "));
    const start = await left();
    // The cursor after "Buy", then letters typed one frame apart.
    await page.click(".cm-content");
    await page.keyboard.down("Control");
    await page.keyboard.press("Home");
    await page.keyboard.up("Control");
    for (let i = 0; i < at; ++i) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("End");
    assert.deepEqual(await page.evaluate(() => window.h4text.cursor()), { line: at + 1, column: 4 });
    const twoFrames = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    for (let typed = 1; typed <= 6; ++typed) {
      await page.keyboard.type("x");
      await twoFrames();
      assert.equal(await left(), start - typed, `after ${typed} key presses`);
    }
    assert.equal((await getScript(page)).split("\n")[at], "Buyxxxxxx");
  }));

  test("the window's shortcuts run its commands", withPage(async ({ page }) => {
    await openDemo(page);
    const press = async (key, shift = false) => {
      await page.keyboard.down("Control");
      if (shift) await page.keyboard.down("Shift");
      await page.keyboard.press(key);
      if (shift) await page.keyboard.up("Shift");
      await page.keyboard.up("Control");
    };
    await press("e");
    await page.waitForFunction(() => window.h4text.getScript().length > 0 && window.h4text.idle());
    assert.deepEqual(crlf(await getScript(page)), cliOutput(["decode", demoRom, demoTable]));
    const saved = await downloadOf(page, "demo.txt", () => press("d"));
    assert.deepEqual(saved, cliOutput(["decode", demoRom, demoTable]));

    await press("e", true);
    await page.waitForFunction(() => window.h4text.getScript().includes("Buy") && window.h4text.idle());
    // Ctrl+I: Insert TEXT data to ROM, with the script file picked.
    const dir = tempDir();
    const script = path.join(dir, "script.txt");
    writeFileSync(script, crlf(translateDemoScript(await getScript(page), "\n")));
    // The browser takes the picker for the test's only once it has done
    // what waitForFileChooser asks of it: a key that reaches the page first
    // opens a picker that nobody answers. The page's session does its
    // commands in order, so one evaluated after it is answered after that.
    const chooser = page.waitForFileChooser();
    await page.evaluate(() => undefined);
    await press("i");
    await (await chooser).accept([script]);
    await waitForLastLog(page, COMPLETED);
    assert.ok((await logLines(page)).includes("Inserting 'script.txt'."));
    cliOutput(["insert", demoRom, demoTable, script, "-o", path.join(dir, "t.nes")]);
    assert.deepEqual(await downloadOf(page, "demo.nes", () => press("s")), read(path.join(dir, "t.nes")));
  }));
});

describe("loading", () => {
  test("the single file works opened from disk with the network off", async () => {
    const browser = await launchBrowser();
    try {
      const { page, errors, requests } = await openOffline(browser, pathToFileURL(path.join(site, "h4text.html")).href);
      await openDemo(page);
      await page.click("#decode");
      await page.waitForFunction(() => window.h4text.getScript().length > 0);
      assert.deepEqual(crlf(await getScript(page)), cliOutput(["decode", demoRom, demoTable]));
      assert.deepEqual(requests, []);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });

  test("a page whose module cannot load says so", async () => {
    const broken = tempDir();
    cpSync(site, broken, { recursive: true });
    rmSync(path.join(broken, "h4text.js"));
    const server = await startServer(broken);
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => document.body.dataset.ready === "failed", { timeout: 30000 });
      assert.match(await page.$eval("#load-error", (e) => e.textContent), /^The program could not be loaded: /);
      assert.equal(await page.$eval("#loading", (e) => e.hidden), true);
      assert.equal(await page.$eval("#decode", (e) => e.disabled), true);
    } finally {
      await browser.close();
      server.stop();
    }
  });
});

// The game's screen as text: the first name table of the emulator's picture
// memory, read tile by tile in the page and mapped here as the demo
// cartridge's font draws it ([] before the game runs).
async function gameScreen(page) {
  const tiles = await page.evaluate(() => {
    const nes = window.h4text.player()?.nes;
    if (!nes) return null;
    const { vramMem, vramMirrorTable } = nes.ppu;
    return Array.from({ length: 30 * 32 }, (_, at) => vramMem[vramMirrorTable[0x2000 + at]]);
  });
  return tiles ? tileRows(tiles) : [];
}

// The lines a player reads on the screen: each row without the blanks
// around it, a row of the text box without the box's edges.
const shownLines = (rows) => rows.map((row) => row.replace(/^ #(.*)# $/, "$1").trim());

async function waitForScreen(page, wanted) {
  for (let tries = 0; tries < 200; ++tries) {
    const lines = shownLines(await gameScreen(page));
    if (wanted.every((line) => lines.includes(line))) return lines;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`not on the game's screen: ${wanted.join(" / ")}\n${(await gameScreen(page)).join("\n")}`);
}

// A button held for some frames, as a player presses it.
async function pressKey(page, key) {
  await page.keyboard.down(key);
  await new Promise((resolve) => setTimeout(resolve, 150));
  await page.keyboard.up(key);
}

describe("small things", () => {
  test("the page has an icon of its own: no request of it fails", async () => {
    const server = await startServer(site);
    const browser = await launchBrowser();
    try {
      const failed = [];
      const { page } = await openPage(browser, server.url, {
        setUp: (p) => p.on("response", (response) => response.status() >= 400 && failed.push(`${response.status()} ${response.url()}`)),
      });
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.ok(await page.$('link[rel="icon"]'));
      assert.deepEqual(failed, []);
    } finally {
      await browser.close();
      server.stop();
    }
  });

  test("files are named after the image with their suffix; a patch of an unchanged image says so", withPage(async ({ page }) => {
    const dir = tempDir();
    const rom = path.join(dir, "game");
    cpSync(demoRom, rom);
    await pick(page, "#rom-file", rom);
    await waitForLog(page, 2);
    await pick(page, "#table-file", demoTable);
    await waitForLog(page, 3);
    await clickAndWait(page, "#decode");
    for (const [button, name] of [["#download-rom", "game.nes"], ["#download-script", "game.txt"], ["#download-ips", "game.ips"], ["#download-bps", "game.bps"]]) {
      await downloadOf(page, name, () => page.click(button));
    }
    const log = await logLines(page);
    for (const kind of ["ips", "bps"]) {
      const at = log.indexOf(`'game.${kind}' was handed to the browser as a download.`);
      assert.ok(at > 0, log.join("\n"));
      assert.equal(log[at - 1], `Warning: The image has not changed since 'game' was loaded: the patch 'game.${kind}' changes nothing.`);
    }
  }));
});

describe("tables", () => {
  test("a table with a NUL byte loads, the byte ending its entry's text, and a Warning line says so", withPage(async ({ page }) => {
    await (await page.$("#rom-file")).uploadFile(demoRom);
    await waitForLog(page, 2);
    const dir = tempDir();
    const table = path.join(dir, "nul.tbl");
    // The demo table, its entry for "B" cut short by a zero byte after it.
    const demo = read(demoTable).toString("latin1");
    const line = demo.split("\n").find((entry) => /^[0-9A-Fa-f]{2}=B\r?$/.test(entry));
    assert.ok(line, "the demo table has an entry for B");
    writeFileSync(table, Buffer.from(demo.replace(line, `${line.slice(0, 4)}\0uy`), "latin1"));
    await pick(page, "#table-file", table);
    const log = await waitForLog(page, 4);
    assert.deepEqual(log.slice(2), [
      "Table file 'nul.tbl' loaded successfully!",
      "Warning: 'nul.tbl' holds NUL bytes: is it a table? A zero byte ends the text of the entry it stands in.",
    ]);
    assert.equal(await page.$eval("#table-name", (e) => e.textContent), "nul.tbl");
    await clickAndWait(page, "#decode-filled");
    assert.deepEqual(crlf(await getScript(page)), cliOutput(["decode", demoRom, demoTable, "--filled"]));
  }));
});

describe("the demo kit", () => {
  test("Try the demo opens the demo image and table the page carries, offline from disk", async () => {
    const browser = await launchBrowser();
    try {
      const { page, errors, requests } = await openOffline(browser, pathToFileURL(path.join(site, "h4text.html")).href);
      await page.click("#try-demo");
      await waitForLog(page, 3);
      await page.waitForFunction(() => window.h4text.idle());
      assert.deepEqual(await logLines(page), [
        "'demo.nes' loaded successfully!",
        COMPLETED,
        "Table file 'demo.tbl' loaded successfully!",
      ]);
      assert.equal(await page.$eval("#rom-name", (e) => e.textContent), "demo.nes");
      assert.equal(await page.$eval("#table-name", (e) => e.textContent), "demo.tbl");
      // The same image as the native demo kit's, byte for byte.
      assert.deepEqual(await downloadOf(page, "demo.nes", () => page.click("#download-rom")), read(demoRom));
      await clickAndWait(page, "#decode-filled");
      assert.deepEqual(crlf(await getScript(page)), cliOutput(["decode", demoRom, demoTable, "--filled"]));
      assert.deepEqual(requests, []);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });
});

describe("the Play panel", () => {
  test("plays the image as it stands, offline from disk: an inserted line is on the game's screen", async () => {
    const browser = await launchBrowser();
    try {
      const { page, errors, requests } = await openOffline(browser, pathToFileURL(path.join(site, "h4text.html")).href);
      assert.match(
        await page.$eval("#play-keys", (e) => e.textContent.replace(/\s+/g, " ")),
        /←↑↓→ D-pad, X A, Z B, Enter Start, Shift Select/,
      );
      assert.equal(await page.evaluate(() => typeof globalThis.h4Play), "undefined", "loaded on demand");

      await page.click("#play-start");
      assert.equal(await page.$eval("#play-status", (e) => e.textContent), "Open a ROM file first.");

      await openDemo(page);
      await clickAndWait(page, "#decode-filled");
      const script = await getScript(page);
      assert.ok(script.includes("\n.TEXT\nBuy\n.ENDT\n"));
      const progress = (text) =>
        page.waitForFunction((t) => document.getElementById("progress").textContent === t, {}, text);
      await progress("Translated: 0 of 28 strings");
      await setScript(page, script.replace("\n.TEXT\nBuy\n.ENDT\n", "\n.TEXT\nKaufen Sie hier\n.ENDT\n"));
      await progress("Translated: 1 of 28 strings");
      await clickAndWait(page, "#insert");
      await progress("Translated: 1 of 28 strings");

      await page.click("#play-start");
      await waitForScreen(page, ["Pointer 1 of 11 at $B06D", "Welcome to Halcyra,", "[Hero]."]);
      assert.equal(
        await page.$eval("#play-status", (e) => e.textContent),
        "Running the image as it stands, unsaved changes included.",
      );
      assert.equal(await page.evaluate(() => document.activeElement.id), "play-screen");
      await pressKey(page, "KeyX");
      await waitForScreen(page, ["Pointer 2 of 11 at $B0A1", "Length 14 bytes", "Kaufen Sie hier"]);
      await pressKey(page, "Enter");
      await waitForScreen(page, ["Pointer 3 of 11 at $B0B0", "Sell"]);
      await pressKey(page, "KeyZ");
      await waitForScreen(page, ["Pointer 2 of 11 at $B0A1", "Kaufen Sie hier"]);

      // Paused, the game stands still; Reset starts it again.
      await page.click("#play-pause");
      assert.equal(await page.$eval("#play-pause", (e) => e.textContent), "Resume");
      const frames = await page.evaluate(() => window.h4text.player().nes.fpsFrameCount);
      await new Promise((resolve) => setTimeout(resolve, 200));
      assert.equal(await page.evaluate(() => window.h4text.player().nes.fpsFrameCount), frames);
      await page.click("#play-pause");
      await page.click("#play-reset");
      await waitForScreen(page, ["Pointer 1 of 11 at $B06D"]);

      assert.deepEqual(requests, []);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });

  test("an insertion while the game runs starts it again with the image as it stands", withPage(async ({ page }) => {
    await openDemo(page);
    await page.click("#play-start");
    await waitForScreen(page, ["Pointer 1 of 11 at $B06D", "Welcome to Halcyra,"]);
    await pressKey(page, "KeyX");
    await waitForScreen(page, ["Pointer 2 of 11 at $B0A1", "Buy"]);

    await clickAndWait(page, "#decode-filled");
    await setScript(page, (await getScript(page)).replace("\n.TEXT\nBuy\n.ENDT\n", "\n.TEXT\nKaufen Sie hier\n.ENDT\n"));
    await clickAndWait(page, "#insert");
    await waitForScreen(page, ["Pointer 1 of 11 at $B06D"]);
    assert.equal(
      await page.$eval("#play-status", (e) => e.textContent),
      "The image changed: running it as it stands from the start, unsaved changes included.",
    );
    await page.focus("#play-screen");
    await pressKey(page, "KeyX");
    await waitForScreen(page, ["Pointer 2 of 11 at $B0A1", "Kaufen Sie hier"]);
  }));

  test("served, the page fetches the emulator (play.js) when Play is first pressed", async () => {
    const server = await startServer(site);
    const browser = await launchBrowser();
    try {
      const { page, errors } = await openPage(browser, server.url);
      const fetched = [];
      page.on("request", (request) => fetched.push(new URL(request.url()).pathname));
      await openDemo(page);
      assert.equal(fetched.includes("/play.js"), false);
      await page.click("#play-start");
      await waitForScreen(page, ["Pointer 1 of 11 at $B06D", "Welcome to Halcyra,"]);
      assert.deepEqual(fetched, ["/play.js"]);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
      server.stop();
    }
  });
});

describe("the parts a cold load does without", () => {
  // The demo open, its script decoded (pre-filled), the strings shown.
  async function openStrings(page) {
    await openDemo(page);
    await clickAndWait(page, "#decode-filled");
    await page.click("#strings-panel summary");
  }
  // Each part, its global once run, and what first needs it (after
  // openStrings), which resolves once done.
  const parts = [
    {
      file: "po.js",
      global: "h4Po",
      use: async (page) => {
        const before = (await logLines(page)).length;
        await page.click("#strings-export-po");
        assert.match((await waitForLog(page, before + 1)).at(-1), /^Exported: \d+ strings to 'demo\.po'\.$/);
      },
    },
    {
      file: "demo.js",
      global: "h4DemoKit",
      use: async (page) => {
        const before = (await logLines(page)).length;
        await page.click("#try-demo");
        assert.equal((await waitForLog(page, before + 3)).at(-1), "Table file 'demo.tbl' loaded successfully!");
        await page.waitForFunction(() => window.h4text.idle());
      },
    },
    {
      file: "search.js",
      global: "h4Search",
      // Ctrl+F opens the search's panel with its field focused; Escape
      // closes it again.
      use: async (page) => {
        await page.focus("#editor .cm-content");
        await page.keyboard.down("Control");
        await page.keyboard.press("KeyF");
        await page.keyboard.up("Control");
        await page.waitForFunction(() => document.activeElement?.matches("#editor .cm-search input[name=search]"));
        await page.keyboard.press("Escape");
        await page.waitForFunction(() => !document.querySelector("#editor .cm-search"));
      },
    },
  ];
  for (const { file, global, use } of parts) {
    test(`${file} is fetched when first needed, served; from disk it runs offline`, async () => {
      const server = await startServer(site);
      const browser = await launchBrowser();
      try {
        const served = await openPage(browser, server.url);
        const fetched = [];
        served.page.on("request", (request) => fetched.push(new URL(request.url()).pathname));
        await openStrings(served.page);
        assert.equal(await served.page.evaluate((name) => typeof globalThis[name], global), "undefined");
        await use(served.page);
        assert.deepEqual(fetched, [`/${file}`]);
        // Once run, it is not fetched again.
        await use(served.page);
        assert.deepEqual(fetched, [`/${file}`]);
        assert.deepEqual(served.errors, []);

        const offline = await openOffline(browser, pathToFileURL(path.join(site, "h4text.html")).href);
        await openStrings(offline.page);
        await use(offline.page);
        assert.equal(await offline.page.evaluate((name) => typeof globalThis[name], global), "object");
        assert.deepEqual(offline.requests, []);
        assert.deepEqual(offline.errors, []);
      } finally {
        await browser.close();
        server.stop();
      }
    });
  }

  test("the user's first selection brings in the search: its word's other places are marked", async () => {
    const server = await startServer(site);
    const browser = await launchBrowser();
    try {
      const { page, errors } = await openPage(browser, server.url);
      await openStrings(page);
      assert.equal(await page.evaluate(() => typeof globalThis.h4Search), "undefined");
      // A word the script holds more than once, on screen, double-clicked.
      const at = await page.evaluate(() => {
        const lines = [...document.querySelectorAll("#editor .cm-line")];
        const words = lines.flatMap((line) => line.textContent.match(/[A-Za-z]{4,}/g) ?? []);
        const word = words.find((candidate, index) => words.indexOf(candidate, index + 1) >= 0);
        const line = lines.find((row) => row.textContent.includes(word));
        const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const offset = node.textContent.indexOf(word);
          if (offset < 0) continue;
          const range = document.createRange();
          range.setStart(node, offset);
          range.setEnd(node, offset + word.length);
          const box = range.getBoundingClientRect();
          return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        }
        return null;
      });
      assert.notEqual(at, null);
      await page.mouse.click(at.x, at.y, { count: 2 });
      await page.waitForSelector("#editor .cm-selectionMatch");
      assert.equal(await page.evaluate(() => typeof globalThis.h4Search), "object");
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
      server.stop();
    }
  });

  test("served, a part the server lacks is an Error line, and the page goes on", async () => {
    const broken = tempDir();
    cpSync(site, broken, { recursive: true });
    for (const suffix of ["", ".gz", ".br"]) rmSync(path.join(broken, `po.js${suffix}`));
    const server = await startServer(broken);
    const browser = await launchBrowser();
    try {
      const { page } = await openPage(browser, server.url);
      await openStrings(page);
      await page.click("#strings-export-po");
      await waitForLastLog(page, "Error: PO files cannot be read or written here: the PO support (po.js) is missing.");
      await page.click("#strings-export-csv");
      await page.waitForFunction(() => /^Exported: \d+ strings to 'demo\.csv'\.$/.test(document.querySelector("#log").lastChild.textContent));
    } finally {
      await browser.close();
      server.stop();
    }
  });
});

