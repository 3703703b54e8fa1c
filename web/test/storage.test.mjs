// The work the page keeps in the browser's storage, in headless Chromium:
// each tab's work kept apart, two copies of the single file apart, a gone
// tab's work offered with the window's recovery question, every failure of
// the storage said in the Log, and nothing typed lost on a reload.
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { describe, test } from "node:test";
import { launchBrowser, openPage, startServer, waitUntilReady } from "./browser.mjs";
import {
  clickAndWait,
  COMPLETED,
  demoRom,
  demoTable,
  getScript,
  logLines,
  openDemo,
  tempDir,
  waitForLastLog,
} from "./support.mjs";

const site = process.env.H4_SITE;
if (!site) throw new Error("H4_SITE is not set: run the web tests through scripts/web-test.sh");

const RESTORED = "Restored from this browser's storage: ";
const RECOVERY_CAPTION = "Recover unsaved work...";
const RECOVERY_QUESTION = /^Unsaved work from \d{4}-\d\d-\d\d \d\d:\d\d:\d\d was found\. Recover it\?$/;
const DISCARD_QUESTION = /^Discard the unsaved work from \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \(.*\)\? It cannot be brought back\.$/;
const DISCARDED = /^The unsaved work from \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \(.*\) was discarded\.$/;

// Asserts that `log` is the one line of a restore that brought back `what`,
// and says when it was kept.
function assertRestored(log, what) {
  assert.equal(log.length, 1, log.join("\n"));
  const kept = ", as kept at ";
  assert.ok(log[0].startsWith(`${RESTORED}${what}${kept}`), log[0]);
  assert.match(log[0].slice(RESTORED.length + what.length + kept.length), /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.$/);
}

const romName = (page) => page.$eval("#rom-name", (e) => e.textContent);
const stored = (page) => page.evaluate(() => window.h4text.stored());

// Types at the end of the editor's text, with real keys.
async function typeAtEnd(page, text) {
  await page.click(".cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("End");
  await page.keyboard.up("Control");
  await page.keyboard.type(text);
}

// The demo script decoded pre-filled, its first menu word changed and
// inserted: the image changes.
async function insertEdit(page) {
  await clickAndWait(page, "#decode-filled");
  await page.evaluate(() => window.h4text.setScript(window.h4text.getScript().replace("\nBuy\n", "\nBid\n")));
  await page.click("#insert");
  await waitForLastLog(page, COMPLETED);
}

// Opens the page in a new tab without waiting for it to be ready: a start
// may ask first. Leaving it is allowed.
async function newTab(browser, url) {
  const page = await browser.newPage();
  page.on("dialog", (dialog) => (dialog.type() === "beforeunload" ? dialog.accept() : dialog.dismiss()));
  await page.goto(url);
  return page;
}

// The names of the Web Locks the page holds: a lock of the test's own
// shows which holder the page is.
const heldLocks = (page) =>
  page.evaluate(async () => {
    const probe = `h4text-test probe ${Math.random()}`;
    let release;
    const held = new Promise((resolve) => {
      release = resolve;
    });
    await new Promise((taken) => navigator.locks.request(probe, () => (taken(), held)));
    const locks = (await navigator.locks.query()).held;
    release();
    const self = locks.find((lock) => lock.name === probe).clientId;
    return locks.filter((lock) => lock.clientId === self && lock.name !== probe).map((lock) => lock.name);
  });

// Closes a tab as its user does (leaving asks first, and is allowed) and
// waits until it is gone, its locks released with it. The browser says the
// tab is gone a little before it frees the tab's locks (tens of
// milliseconds, longer on a loaded machine): until then a new tab takes the
// closed tab's work for a live tab's. The wait is in another page of the
// same origin, which sees every lock of the origin.
async function closeTab(page) {
  const locks = await heldLocks(page);
  assert.ok(locks.length > 0, "a started tab holds its lock");
  const browser = page.browser();
  const address = new URL(page.url());
  // Every file: page shares one origin (and Node's URL calls each "null").
  const originOf = (url) => (url.protocol === "file:" ? "file:" : url.origin);
  const closed = new Promise((resolve) => page.once("close", resolve));
  await page.close({ runBeforeUnload: true });
  await closed;
  let witness = (await browser.pages()).find(
    (other) => other !== page && URL.canParse(other.url()) && originOf(new URL(other.url())) === originOf(address),
  );
  const own = !witness;
  if (own) {
    // A page of the origin that is not this program's, so it takes no lock.
    witness = await browser.newPage();
    await witness.goto(new URL(address.protocol === "file:" ? "." : "/no-such-page", address).href);
  }
  await witness.waitForFunction(
    async (names) => !(await navigator.locks.query()).held.some((lock) => names.includes(lock.name)),
    { timeout: 60000, polling: 20 },
    locks,
  );
  if (own) await witness.close();
}

// Waits until the page asks its question (resolves to its caption and
// text) or is ready (null). The start may take as long as waitUntilReady
// allows before it asks.
async function nextQuestion(page) {
  await page.waitForFunction(
    () => !document.getElementById("question").hidden || document.body.dataset.ready === "true",
    { timeout: 60000 },
  );
  return page.evaluate(() =>
    document.getElementById("question").hidden
      ? null
      : [document.getElementById("question-caption").textContent, document.getElementById("question-text").textContent],
  );
}

// Answers the question shown with `button`: a click through the page
// itself, as after a reload puppeteer's own clicks can wait for a world
// that is gone.
async function answer(page, button) {
  const asked = await page.$eval("#question-text", (e) => e.textContent);
  if (button === "escape") await page.keyboard.press("Escape");
  else await page.evaluate((id) => document.getElementById(id).click(), `question-${button}`);
  // Gone, or the next question in its place.
  await page.waitForFunction(
    (text) =>
      document.getElementById("question").hidden || document.getElementById("question-text").textContent !== text,
    { timeout: 60000 },
    asked,
  );
}

// The question the start asks, answered with `button`; one that finishes
// without asking fails at once. No asks again before the work is
// discarded, naming its files: `discard` answers that.
async function answerRecovery(page, button, { discard = "yes", files = null } = {}) {
  const asked = await nextQuestion(page);
  assert.ok(asked, "the start asks about the gone tab's work");
  assert.equal(asked[0], RECOVERY_CAPTION);
  assert.match(asked[1], RECOVERY_QUESTION);
  await answer(page, button);
  if (button === "no") {
    const again = await nextQuestion(page);
    assert.ok(again, "No asks again before anything is discarded");
    assert.equal(again[0], RECOVERY_CAPTION);
    assert.match(again[1], DISCARD_QUESTION);
    if (files !== null) assert.ok(again[1].includes(`(${files})?`), again[1]);
    await answer(page, discard);
  }
  await waitUntilReady(page);
}

// Asserts that the page started with nothing restored and nothing asked.
async function assertStartedEmpty(page) {
  await waitUntilReady(page);
  assert.equal(await page.$eval("#question", (e) => e.hidden), true);
  assert.deepEqual(await logLines(page), []);
  assert.equal(await getScript(page), "");
}

async function withBrowser(body) {
  const server = await startServer(site);
  const browser = await launchBrowser();
  try {
    await body(browser, server.url);
  } finally {
    await browser.close();
    server.stop();
  }
}

describe("each tab keeps its own work", () => {
  test("two tabs never write over each other; a gone tab's work is offered with the window's question", () =>
    withBrowser(async (browser, url) => {
      const { page: first } = await openPage(browser, url);
      await openDemo(first);
      await clickAndWait(first, "#decode");
      await typeAtEnd(first, "; typed in the first tab");
      await stored(first);
      const firstText = await getScript(first);

      // A second tab of the same page starts on its own: the first one is
      // alive and its work is its own.
      const second = await newTab(browser, url);
      await assertStartedEmpty(second);
      await openDemo(second);
      await insertEdit(second);
      await typeAtEnd(second, "; typed in the second tab");
      await stored(second);
      const secondText = await getScript(second);

      await first.reload();
      await waitUntilReady(first);
      assertRestored(await logLines(first), "'demo.nes', table 'demo.tbl', the text view (changed)");
      assert.equal(await getScript(first), firstText);
      assert.equal(await romName(first), "demo.nes");

      await second.reload();
      await waitUntilReady(second);
      assertRestored(await logLines(second), "'demo.nes' (changed), table 'demo.tbl', the text view (changed)");
      assert.equal(await getScript(second), secondText);

      // The second tab closes: the next tab is asked about its work. Yes
      // takes it, and it is the new tab's own from then on.
      await closeTab(second);
      const third = await newTab(browser, url);
      await answerRecovery(third, "yes");
      assert.equal(await getScript(third), secondText);
      assert.equal(await romName(third), "demo.nes (changed)");
      assert.ok((await logLines(third)).at(-1).startsWith(RESTORED));
      await stored(third);
      await third.reload();
      await assertQuietRestore(third, secondText);
      await assertStartedEmpty(await newTab(browser, url));

      // The first tab closes too. Escape keeps its work for a later start;
      // No drops it.
      await closeTab(first);
      const fourth = await newTab(browser, url);
      await answerRecovery(fourth, "escape");
      assert.equal(await getScript(fourth), "");
      await fourth.reload();
      await answerRecovery(fourth, "no", { discard: "no", files: "'demo.nes', 'demo.tbl', the text view" });
      assert.equal(await getScript(fourth), "", "not sure: kept for later");
      await fourth.reload();
      await answerRecovery(fourth, "no", { files: "'demo.nes', 'demo.tbl', the text view" });
      assert.equal(await getScript(fourth), "");
      const discarded = await logLines(fourth);
      assert.equal(discarded.length, 1, discarded.join("\n"));
      assert.match(discarded[0], DISCARDED);
      await assertStartedEmpty(await newTab(browser, url));
    }));

  test("a tab closed right after its first typing leaves that work to the next tab", () =>
    withBrowser(async (browser, url) => {
      const { page: first } = await openPage(browser, url);
      await typeAtEnd(first, "; typed and closed at once");
      const typed = await getScript(first);
      await closeTab(first);
      const next = await newTab(browser, url);
      await answerRecovery(next, "yes");
      assert.equal(await getScript(next), typed);
    }));

  test("the work of many gone tabs is one list: one recovered, one discarded, one kept", () =>
    withBrowser(async (browser, url) => {
      // Three tabs live at once, each with its own work, then all gone.
      const tabs = [];
      const texts = [];
      for (const word of ["one", "two", "three"]) {
        const tab = await newTab(browser, url);
        await assertStartedEmpty(tab);
        await typeAtEnd(tab, `; ${word}`);
        await stored(tab);
        texts.push(await getScript(tab));
        tabs.push(tab);
      }
      for (const tab of tabs) await closeTab(tab);
      const next = await newTab(browser, url);
      await next.waitForSelector("#left-work", { timeout: 60000 });
      assert.equal(await next.$eval("#question", (e) => e.hidden), true, "no question before the list");
      const list = await next.$eval("#left-work", (box) => ({
        caption: box.querySelector("h2").textContent,
        text: box.querySelector("p").textContent,
        rows: [...box.querySelectorAll("tr")].map((row) => [...row.cells].map((cell) => cell.textContent.trim())),
      }));
      assert.equal(list.caption, RECOVERY_CAPTION);
      assert.equal(
        list.text,
        "3 pieces of unsaved work were found. Recover one of them; discard the others, or keep them for the next start.",
      );
      assert.equal(list.rows.length, 3);
      for (const row of list.rows) {
        assert.match(row[0], /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
        assert.deepEqual(row.slice(1), ["the text view", "Recover", "Discard", "Later"]);
      }
      // Newest first: the second row is "two", the third "one".
      texts.reverse();
      await next.evaluate(() => {
        document.querySelector('input[name="left-work-1"][value="recover"]').click();
        document.querySelector('input[name="left-work-2"][value="discard"]').click();
        document.getElementById("left-work-ok").click();
      });
      const again = await nextQuestion(next);
      assert.ok(again, "discarding asks again");
      assert.match(again[1], DISCARD_QUESTION);
      await answer(next, "yes");
      await waitUntilReady(next);
      assert.equal(await getScript(next), texts[1]);
      const log = await logLines(next);
      assert.equal(log.length, 2, log.join("\n"));
      assert.match(log[0], DISCARDED);
      assert.ok(log[1].startsWith(RESTORED), log[1]);
      await stored(next);

      // The one kept for later is the only one left, asked alone.
      const last = await newTab(browser, url);
      await answerRecovery(last, "yes");
      assert.equal(await getScript(last), texts[0]);
    }));

  test("two copies of the single file in two folders never share their work", async () => {
    const folders = [tempDir(), tempDir()].map((dir) => path.join(dir, "copy"));
    const urls = folders.map((folder) => {
      mkdirSync(folder);
      copyFileSync(path.join(site, "h4text.html"), path.join(folder, "h4text.html"));
      return pathToFileURL(path.join(folder, "h4text.html")).href;
    });
    const browser = await launchBrowser();
    try {
      const { page: first } = await openPage(browser, urls[0]);
      await openDemo(first);
      await clickAndWait(first, "#decode");
      await typeAtEnd(first, "; the first copy's work");
      await stored(first);
      const typed = await getScript(first);
      await closeTab(first);

      await assertStartedEmpty(await newTab(browser, urls[1]));
      const again = await newTab(browser, urls[0]);
      await answerRecovery(again, "yes");
      assert.equal(await getScript(again), typed);
    } finally {
      await browser.close();
    }
  });
});

async function assertQuietRestore(page, text) {
  await waitUntilReady(page);
  assert.equal(await page.$eval("#question", (e) => e.hidden), true);
  assert.equal(await getScript(page), text);
  assert.ok((await logLines(page)).at(-1).startsWith(RESTORED));
}

describe("a storage that fails says what is no longer kept", () => {
  // Each case breaks IndexedDB as a browser can before the page starts;
  // `before` runs in a page of the same origin, `setUp` in the page itself.
  const cases = [
    {
      name: "no IndexedDB at all",
      setUp: () => Object.defineProperty(window, "indexedDB", { value: undefined }),
      warning: /^Warning: This browser's storage cannot be opened \(NotSupportedError: .*\): nothing of the work in this tab is kept there; download the script and the image to keep them\.$/,
    },
    {
      name: "a database of a newer version of the page",
      before: () =>
        new Promise((resolve, reject) => {
          const request = indexedDB.open("h4text", 99);
          request.onsuccess = () => {
            request.result.close();
            resolve();
          };
          request.onerror = () => reject(request.error);
        }),
      warning: /^Warning: This browser's storage cannot be opened \(VersionError: .*\): nothing of the work in this tab is kept there;/,
    },
    {
      name: "an older version of the page open in another tab",
      before: () =>
        new Promise((resolve, reject) => {
          const request = indexedDB.open("h4text", 1);
          request.onupgradeneeded = () => request.result.createObjectStore("work");
          // That tab's page never lets go of its database.
          request.onsuccess = () => {
            window.heldDatabase = request.result;
            resolve();
          };
          request.onerror = () => reject(request.error);
        }),
      warning: /^Warning: This browser's storage is held by another tab with an older version of this page open: nothing of the work in this tab is kept there\./,
    },
  ];
  for (const { name, before, setUp, warning } of cases) {
    test(name, () =>
      withBrowser(async (browser, url) => {
        if (before) {
          const other = await browser.newPage();
          await other.goto(`${url}no-such-page`);
          await other.evaluate(before);
        }
        const page = await browser.newPage();
        if (setUp) await page.evaluateOnNewDocument(setUp);
        await page.goto(url);
        await waitUntilReady(page);
        const log = await logLines(page);
        assert.equal(log.length, 1, log.join("\n"));
        assert.match(log[0], warning);
        // The page works all the same.
        await openDemo(page);
        await clickAndWait(page, "#decode");
        assert.ok((await getScript(page)).length > 0);
      }));
  }

  test("a full storage: a Warning line, and a reload never says an older state is the one restored", () =>
    withBrowser(async (browser, url) => {
      // The storage has room for the demo image, not for a large one.
      const big = path.join(tempDir(), "big.nes");
      const bigImage = randomBytes(3 << 20);
      bigImage.write("NES\x1a", "latin1");
      writeFileSync(big, bigImage);
      const { page } = await openPage(browser, url);
      const cdp = await page.createCDPSession();
      await cdp.send("Storage.overrideQuotaForOrigin", { origin: new URL(url).origin, quotaSize: 2 << 20 });
      const warnings = async () => (await logLines(page)).filter((line) => line.startsWith("Warning: This browser's storage"));
      const openRom = async (file) => {
        await (await page.$("#rom-file")).uploadFile(file);
        await waitForLastLog(page, COMPLETED);
        await stored(page);
      };
      await openDemo(page);
      await clickAndWait(page, "#decode");
      await typeAtEnd(page, "; kept");
      await stored(page);
      assert.deepEqual(await warnings(page), []);

      await openRom(big);
      const full =
        /^Warning: This browser's storage is full \(QuotaExceededError: .*\): what changed since \d{4}-\d\d-\d\d \d\d:\d\d:\d\d is no longer kept there; download the script and the image to keep them\.$/;
      assert.equal((await warnings()).length, 1);
      assert.match((await logLines(page)).at(-1), full);
      // A storage that is still full says it once, not at every change.
      await typeAtEnd(page, "!");
      await stored(page);
      assert.equal((await warnings()).length, 1);
      // With room again the work is kept again, and the Log says so.
      await openRom(demoRom);
      assert.equal((await logLines(page)).at(-1), "The work in this tab is kept in this browser's storage again.");
      const kept = await getScript(page);

      await openRom(big);
      assert.equal((await warnings()).length, 2);
      await typeAtEnd(page, "; not kept");
      await stored(page);
      // The last resort at leaving fails too (localStorage full).
      await page.evaluate(() => {
        Storage.prototype.setItem = () => {
          throw new DOMException("the quota has been exceeded", "QuotaExceededError");
        };
      });
      await page.reload();
      await waitUntilReady(page);
      const log = await logLines(page);
      assert.equal(log.length, 1, log.join("\n"));
      assert.ok(!log[0].includes(RESTORED), log[0]);
      assert.match(
        log[0],
        /^Warning: This browser's storage held only an earlier state of the work, kept \d{4}-\d\d-\d\d \d\d:\d\d:\d\d; what was changed after it \(until \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\) could not be kept\. Back as it was then: 'demo\.nes', table 'demo\.tbl', the text view \(changed\)\.$/,
      );
      assert.equal(await getScript(page), kept);
    }));
});

describe("a restore says what it brought back", () => {
  const TIME = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";

  test("with the image no longer kept, a reload names the earlier state's files and no text it had not", () =>
    withBrowser(async (browser, url) => {
      const big = path.join(tempDir(), "big.nes");
      const bigImage = randomBytes(3 << 20);
      bigImage.write("NES\x1a", "latin1");
      writeFileSync(big, bigImage);
      const { page } = await openPage(browser, url);
      const cdp = await page.createCDPSession();
      await cdp.send("Storage.overrideQuotaForOrigin", { origin: new URL(url).origin, quotaSize: 2 << 20 });
      // Kept: the demo image and table, and an empty editor.
      await openDemo(page);
      await stored(page);
      await (await page.$("#rom-file")).uploadFile(big);
      await waitForLastLog(page, COMPLETED);
      await stored(page);
      await clickAndWait(page, "#decode");
      await stored(page);
      await page.evaluate(() => {
        Storage.prototype.setItem = () => {
          throw new DOMException("the quota has been exceeded", "QuotaExceededError");
        };
      });
      await page.reload();
      await waitUntilReady(page);
      assert.equal(await getScript(page), "");
      const log = await logLines(page);
      assert.equal(log.length, 1, log.join("\n"));
      assert.match(
        log[0],
        new RegExp(
          `^Warning: This browser's storage held only an earlier state of the work, kept ${TIME}; what was changed after it \\(until ${TIME}\\) could not be kept\\. Back as it was then: 'demo\\.nes', table 'demo\\.tbl'\\.$`,
        ),
      );
    }));

  test("a reload says when the work it restores was kept", () =>
    withBrowser(async (browser, url) => {
      const { page } = await openPage(browser, url);
      await openDemo(page);
      await stored(page);
      await page.reload();
      await waitUntilReady(page);
      assert.match(
        (await logLines(page)).join("\n"),
        new RegExp(`^${RESTORED}'demo\\.nes', table 'demo\\.tbl', as kept at ${TIME}\\.$`),
      );
    }));

  test("an opened script keeps its name over a reload, changed or not: Download script offers it", () =>
    withBrowser(async (browser, url) => {
      const { page } = await openPage(browser, url);
      await openDemo(page);
      const file = path.join(tempDir(), "day1.txt");
      writeFileSync(file, "; day one\r\n");
      await (await page.$("#script-file")).uploadFile(file);
      await waitForLastLog(page, "Success: TEXT data loaded from 'day1.txt'.");
      const scriptName = () => page.$eval("#script-name", (e) => e.textContent);
      for (const [typed, shown] of [
        ["", "'day1.txt'"],
        ["; typed after the open", "'day1.txt' (changed)"],
      ]) {
        if (typed) await typeAtEnd(page, typed);
        await stored(page);
        const text = await getScript(page);
        await page.reload();
        await waitUntilReady(page);
        assertRestored(await logLines(page), `'demo.nes', table 'demo.tbl', ${shown}`);
        assert.equal(await getScript(page), text);
        assert.equal(await scriptName(), typed ? "day1.txt (changed)" : "day1.txt");
      }
      // Saved through the save picker under the name it offered.
      await page.click("#download-script");
      await page.waitForFunction(() => window.__h4savePicker.saves.length > 0, { timeout: 10000 });
      const saves = await page.evaluate(() => window.__h4savePicker.saves);
      assert.deepEqual(saves.map((save) => save.name), ["day1.txt"]);
      assert.equal(
        Buffer.from(saves[0].bytes).toString("latin1").replaceAll("\r\n", "\n"),
        (await getScript(page)).replaceAll("\r\n", "\n"),
      );
    }));

  test("an open project opens again over a reload: its name, the output's image and its glossary", () =>
    withBrowser(async (browser, url) => {
      const { page } = await openPage(browser, url);
      const dir = tempDir();
      copyFileSync(demoRom, path.join(dir, "demo.nes"));
      copyFileSync(demoTable, path.join(dir, "demo.tbl"));
      writeFileSync(path.join(dir, "terms.csv"), "term,translation,note\nBuy,Kaufen,\n");
      const project = readFileSync(new URL("../../examples/demo.h4project", import.meta.url), "latin1");
      writeFileSync(path.join(dir, "demo.h4project"), `${project}glossary = terms.csv\n`);
      await (await page.$("#project-files")).uploadFile(
        ...["demo.h4project", "demo.nes", "demo.tbl", "terms.csv"].map((name) => path.join(dir, name)),
      );
      await page.waitForFunction(() => document.querySelector("#project-name").textContent === "demo.h4project");
      // "Buy" translated without the glossary's "Kaufen": one warning.
      await insertEdit(page);
      const glossaryMarks = () =>
        page.evaluate(() => window.h4text.marks().filter((mark) => mark.message.startsWith("the glossary gives")).length);
      await page.waitForFunction(() => window.h4text.marks().some((mark) => mark.message.startsWith("the glossary gives")));
      const marks = await glossaryMarks();
      await stored(page);
      const text = await getScript(page);

      await page.reload();
      await waitUntilReady(page);
      assertRestored(await logLines(page), "project 'demo.h4project', 'demo-de.nes' (changed), table 'demo.tbl', the text view (changed)");
      assert.equal(await page.$eval("#project-name", (e) => e.textContent), "demo.h4project");
      assert.equal(await romName(page), "demo-de.nes (changed)");
      assert.equal(await getScript(page), text);
      await page.waitForFunction(() => window.h4text.marks().some((mark) => mark.message.startsWith("the glossary gives")));
      assert.equal(await glossaryMarks(), marks);

      // Changed as the page is left, before the storage's write: the work
      // the page keeps on its way out.
      const typed = `${text}; typed`;
      await Promise.all([
        page.waitForNavigation(),
        page.evaluate((t) => {
          window.h4text.setScript(t);
          location.reload();
        }, typed),
      ]);
      await waitUntilReady(page);
      assert.equal(await getScript(page), typed);
      assertRestored(await logLines(page), "project 'demo.h4project', 'demo-de.nes' (changed), table 'demo.tbl', the text view (changed)");
      assert.equal(await page.$eval("#project-name", (e) => e.textContent), "demo.h4project");
      await page.waitForFunction(() => window.h4text.marks().some((mark) => mark.message.startsWith("the glossary gives")));
      assert.equal(await glossaryMarks(), marks);
    }));

  test("with localStorage refusing every write, the first change is a Warning line and a reload never says Restored", () =>
    withBrowser(async (browser, url) => {
      const refuseLocal = () => {
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key, value) {
          if (this === window.localStorage) throw new DOMException("the quota has been exceeded", "QuotaExceededError");
          return setItem.call(this, key, value);
        };
      };
      const { page } = await openPage(browser, url, { setUp: (p) => p.evaluateOnNewDocument(refuseLocal) });
      await openDemo(page);
      await clickAndWait(page, "#decode");
      await stored(page);
      const warnings = (await logLines(page)).filter((line) => line.startsWith("Warning: "));
      assert.equal(warnings.length, 1, warnings.join("\n"));
      assert.match(
        warnings[0],
        /^Warning: This browser's storage cannot note that the work in this tab changed \(QuotaExceededError: .*\): a change made just before this tab closes may be lost, and the next start cannot tell\.$/,
      );
      await typeAtEnd(page, "; typed");
      await page.reload();
      await waitUntilReady(page);
      // The restore, then this tab's own note that it cannot mark changes.
      const log = await logLines(page);
      assert.equal(log.length, 2, log.join("\n"));
      assert.ok(!log.some((line) => line.startsWith(RESTORED)), log.join("\n"));
      assert.match(
        log[0],
        new RegExp(
          `^Warning: This browser's storage could not note whether the work changed after ${TIME}: a change made after that may be lost\\. Back as it was then: 'demo\\.nes', table 'demo\\.tbl', the text view( \\(changed\\))?\\.$`,
        ),
      );
      assert.equal(log[1], warnings[0]);
    }));
});

describe("a browser killed right after a change", () => {
  test("leaves the change to the next start, offered with the window's question", async () => {
    const profile = tempDir();
    const server = await startServer(site);
    let browser = await launchBrowser(1200, 860, { userDataDir: profile });
    try {
      const { page } = await openPage(browser, server.url);
      await openDemo(page);
      await clickAndWait(page, "#decode");
      // Kept: a decoded script, nothing unsaved.
      await stored(page);
      await typeAtEnd(page, "; typed right before the kill");
      const typed = await getScript(page);
      await new Promise((resolve) => setTimeout(resolve, 100));
      const gone = new Promise((resolve) => browser.process().once("exit", resolve));
      browser.process().kill("SIGKILL");
      await gone;

      browser = await launchBrowser(1200, 860, { userDataDir: profile });
      const next = await newTab(browser, server.url);
      await answerRecovery(next, "yes");
      assert.equal(await getScript(next), typed);
    } finally {
      await browser.close();
      server.stop();
    }
  });
});

describe("a reload right after a change keeps it", () => {
  test("an image inserted just before a reload, and text typed just before each of five more", () =>
    withBrowser(async (browser, url) => {
      const { page, dialogs } = await openPage(browser, url);
      await openDemo(page);
      await insertEdit(page);
      const inserted = await getScript(page);
      await page.reload();
      await waitUntilReady(page);
      assert.equal(await romName(page), "demo.nes (changed)");
      assert.equal(await getScript(page), inserted);

      for (let round = 1; round <= 5; ++round) {
        await typeAtEnd(page, `; round ${round}`);
        const typed = await getScript(page);
        await page.reload();
        await waitUntilReady(page);
        assert.equal(await getScript(page), typed, `round ${round}`);
        assertRestored(await logLines(page), "'demo.nes' (changed), table 'demo.tbl', the text view (changed)");
      }
      assert.ok(dialogs.includes("beforeunload"), dialogs.join(", "));
    }));
});
