// The page's size, cold load and command speed, measured in headless
// Chromium on the page as scripts/web.sh serves it (scripts/web-serve.py),
// each figure printed beside its goal. A benchmark: it fails only when the
// work it measures fails (a command that does not finish, a page that does
// not load), never on a time.
//
//   node bench/page_speed.mjs SITE DEMO.nes DEMO.tbl [RUNS]
//
// SITE is the built page (build-web/); bench/page_speed.sh builds it and
// the demo cartridge and runs this. RUNS (default 7) is how many cold loads
// and how many times each command is measured.
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import { fakeSavePicker, launchBrowser, startServer } from "../web/test/browser.mjs";

const [site, demoRom, demoTable, runsArg] = process.argv.slice(2);
if (!site || !demoRom || !demoTable) {
  console.error("usage: node bench/page_speed.mjs SITE DEMO.nes DEMO.tbl [RUNS]");
  process.exit(2);
}
const runs = Number(runsArg ?? 7);
const LOADED = ["index.html", "style.css", "app.js", "h4text.js", "h4text.wasm"];
const KB = 1000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;
function row(name, figure, goal, met) {
  console.log(`  ${name.padEnd(44)} ${figure.padStart(22)}   goal ${goal}${met === undefined ? "" : met ? "  (met)" : "  (NOT met)"}`);
}

function fail(message) {
  console.error(`page_speed: ${message}`);
  process.exit(1);
}

// Records, in the page, when it became usable (its controls enabled).
function markReady() {
  const observer = new MutationObserver(() => {
    if (document.body?.dataset.ready === "true" && window.__readyAt === undefined) {
      window.__readyAt = performance.now();
      observer.disconnect();
    }
  });
  observer.observe(document, { attributes: true, subtree: true, attributeFilter: ["data-ready"] });
  // Image writes to the browser's storage, counted.
  window.__imageWrites = 0;
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    if (this.name === "images") ++window.__imageWrites;
    return put.apply(this, args);
  };
}

async function waitReady(page) {
  await page.waitForFunction(() => window.__readyAt !== undefined || document.body?.dataset.ready === "failed", {
    timeout: 60000,
  });
  const readyAt = await page.evaluate(() => window.__readyAt);
  if (readyAt === undefined) fail("the page could not load its program");
  return readyAt;
}

// --- Size ---------------------------------------------------------------

function sizes() {
  console.log("Size of what a cold load of the served page fetches (play.js only when Play is pressed, po.js when a PO file is first read or written, search.js on the editor's first search key or selection, demo.js on Try the demo):");
  let gzip = 0;
  let brotli = 0;
  let raw = 0;
  for (const name of LOADED) {
    const bytes = readFileSync(path.join(site, name));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    const br = statSync(path.join(site, `${name}.br`)).size;
    raw += bytes.length;
    gzip += gz;
    brotli += br;
    console.log(`  ${name.padEnd(14)} ${String(bytes.length).padStart(8)} bytes, gzip ${String(gz).padStart(7)}, brotli ${String(br).padStart(7)}`);
  }
  row("all, as they are", `${(raw / KB).toFixed(1)} KB`, "-");
  row("all, gzip -9", `${(gzip / KB).toFixed(1)} KB`, "under 250 KB", gzip < 250 * KB);
  row("all, Brotli", `${(brotli / KB).toFixed(1)} KB`, "under 250 KB", brotli < 250 * KB);
  for (const name of ["h4text.html", "play.js", "po.js", "search.js", "demo.js"]) {
    const bytes = readFileSync(path.join(site, name));
    console.log(`  (${name}: ${bytes.length} bytes, gzip ${zlib.gzipSync(bytes, { level: 9 }).length})`);
  }
}

// --- Cold load ----------------------------------------------------------

// One load in a fresh browser context (no cache, no storage): when the
// page became usable, and the bytes it received (compressed as sent).
async function coldLoad(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    let received = 0;
    const encodings = new Set();
    cdp.on("Network.loadingFinished", (event) => {
      received += event.encodedDataLength;
    });
    cdp.on("Network.responseReceived", (event) => {
      const encoding = Object.entries(event.response.headers).find(([key]) => key.toLowerCase() === "content-encoding");
      if (encoding) encodings.add(encoding[1]);
    });
    await page.evaluateOnNewDocument(markReady);
    await page.goto(url);
    const readyAt = await waitReady(page);
    return { readyAt, received, encodings: [...encodings].join(", ") || "none" };
  } finally {
    await context.close();
  }
}

// A page that holds only the page's editor component (CodeMirror with the
// page's own set-up, web/src/editor_setup.js) and its style, bundled and
// compressed as web/build.mjs makes the page: what a cold load costs at
// least. Its folder, to serve; it marks itself ready once the editor is on
// the screen.
async function editorOnlySite() {
  const folder = mkdtempSync(path.join(tmpdir(), "h4text-editor-only-"));
  const web = fileURLToPath(new URL("../web/", import.meta.url));
  const esbuild = createRequire(path.join(web, "package.json"))("esbuild");
  const entry = path.join(web, "src", "__editor_only.js");
  writeFileSync(
    entry,
    `import { EditorView } from "@codemirror/view";
import { editorSetup } from "./editor_setup.js";
new EditorView({ parent: document.getElementById("editor"), extensions: [editorSetup] });
document.body.dataset.ready = "true";
`,
  );
  try {
    await esbuild.build({
      entryPoints: [entry],
      bundle: true,
      minify: true,
      format: "iife",
      target: "es2020",
      outfile: path.join(folder, "app.js"),
      logLevel: "warning",
    });
  } finally {
    rmSync(entry);
  }
  writeFileSync(path.join(folder, "style.css"), readFileSync(path.join(site, "style.css")));
  writeFileSync(
    path.join(folder, "index.html"),
    `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Editor only</title>
<link rel="stylesheet" href="style.css"></head><body><main><div id="work"><div id="editor"></div></div></main>
<script src="app.js"></script></body></html>`,
  );
  for (const name of ["index.html", "style.css", "app.js"]) {
    const bytes = readFileSync(path.join(folder, name));
    writeFileSync(path.join(folder, `${name}.gz`), zlib.gzipSync(bytes, { level: 9 }));
    writeFileSync(path.join(folder, `${name}.br`), zlib.brotliCompressSync(bytes));
  }
  return folder;
}

async function loads(browser, url, fileUrl) {
  console.log(`\nCold load to usable (controls enabled), ${runs} loads, each in a fresh browser context:`);
  // Side by side with the page that holds only its editor, load for load.
  const editorOnly = await editorOnlySite();
  const editorServer = await startServer(editorOnly);
  const served = [];
  const editorLoads = [];
  let last;
  try {
    for (let i = 0; i < runs; ++i) {
      last = await coldLoad(browser, url);
      served.push(last.readyAt);
      editorLoads.push((await coldLoad(browser, editorServer.url)).readyAt);
    }
  } finally {
    editorServer.stop();
    rmSync(editorOnly, { recursive: true, force: true });
  }
  const ratio = median(served) / median(editorLoads);
  row("a page of only the editor component, median", fmt(median(editorLoads)), "-");
  row("the page against it, medians", `x${ratio.toFixed(2)}`, "within x1.5", ratio <= 1.5);
  row("bytes received (headers included)", `${(last.received / KB).toFixed(1)} KB`, "under 250 KB", last.received < 250 * KB);
  console.log(`  (encodings Chromium got: ${last.encodings})`);
  row("served from localhost, median", fmt(median(served)), "under 1000 ms", median(served) < 1000);
  row("served from localhost, slowest", fmt(Math.max(...served)), "under 1000 ms", Math.max(...served) < 1000);
  const fromDisk = [];
  for (let i = 0; i < runs; ++i) fromDisk.push((await coldLoad(browser, fileUrl)).readyAt);
  row("h4text.html from disk (file://), median", fmt(median(fromDisk)), "-");
}

// --- Commands -------------------------------------------------------------

// In the page: runs `start` (a click), then waits until the command is done
// (`done()` true and no command running) and the next frame is painted;
// resolves to the milliseconds from the click.
function pageMeasure() {
  window.__measure = (start, done) =>
    new Promise((resolve) => {
      const t0 = performance.now();
      start();
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        if (!(done() && window.h4text.idle())) {
          channel.port2.postMessage(0);
          return;
        }
        // The answer is on the screen once the frame after it is painted.
        requestAnimationFrame(() => {
          const after = new MessageChannel();
          after.port1.onmessage = () => resolve(performance.now() - t0);
          after.port2.postMessage(0);
        });
      };
      channel.port2.postMessage(0);
    });
  window.__logCount = () => document.querySelectorAll("#log > div").length;
}

// A control's command: click to painted answer.
function clickCommand(page, selector) {
  return page.evaluate((id) => {
    const before = window.h4text.getScript();
    return window.__measure(
      () => document.querySelector(id).click(),
      () => true,
    ).then((ms) => ({ ms, changed: window.h4text.getScript() !== before }));
  }, selector);
}

// A file input's command: from the file's arrival (its change event) to
// the painted answer, which is the Log's `lines` more lines.
async function fileCommand(page, selector, file, lines) {
  await page.evaluate((id, count) => {
    const input = document.querySelector(id);
    window.__fileDone = new Promise((resolve) => {
      input.addEventListener(
        "change",
        () => {
          const before = window.__logCount();
          window.__measure(() => {}, () => window.__logCount() >= before + count).then(resolve);
        },
        { once: true, capture: true },
      );
    });
  }, selector, lines);
  await (await page.$(selector)).uploadFile(file);
  return page.evaluate(() => window.__fileDone);
}

async function commands(browser, url) {
  console.log(`\nCommands on the demo cartridge, click to the answer painted, ${runs} times each (median, slowest):`);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    page.on("dialog", (dialog) => dialog.dismiss());
    await page.evaluateOnNewDocument(markReady);
    await page.evaluateOnNewDocument(pageMeasure);
    // The saves write through a save picker that answers at once.
    await fakeSavePicker("write")(page);
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "deny" }).catch(() => {});
    await page.goto(url);
    await waitReady(page);
    const results = new Map();
    const add = (name, ms) => results.set(name, [...(results.get(name) ?? []), ms]);

    const imageWrites = {};
    add("Open ROM file (demo.nes)", await fileCommand(page, "#rom-file", demoRom, 2));
    add("Open TABLE file (demo.tbl)", await fileCommand(page, "#table-file", demoTable, 1));
    await page.evaluate(() => window.h4text.stored());
    imageWrites["Open ROM file, Open TABLE file"] = await page.evaluate(() => window.__imageWrites);
    // The page warms up its decoder and editor while idle after a load; the
    // first Decode Text below follows the load at once, warm-up or not.
    const warm = await page.evaluate(() =>
      Promise.race([
        window.h4text.warmedUp().then((done) => (done ? "done" : "none")),
        new Promise((resolve) => setTimeout(() => resolve("under way"), 0)),
      ]),
    );
    for (let i = 0; i < runs; ++i) {
      for (const [name, selector] of [
        ["Decode Text", "#decode"],
        ["Decode Text, pre-filled", "#decode-filled"],
        ["Insert (the view's text)", "#insert"],
        ["Download script (Save TEXT DATA)", "#download-script"],
        ["Download ROM (Save ROM file)", "#download-rom"],
      ]) {
        const writesBefore = await page.evaluate(() => window.__imageWrites);
        const { ms, changed } = await clickCommand(page, selector);
        if (i === 0 && name === "Decode Text" && !changed) fail("Decode Text left the editor as it was");
        add(name, ms);
        // The storage write follows the answer; it is timed on its own.
        const t0 = performance.now();
        await page.evaluate(() => window.h4text.stored());
        add(`  then its storage write (${name.split(" (")[0]})`, performance.now() - t0);
        const writes = (await page.evaluate(() => window.__imageWrites)) - writesBefore;
        imageWrites[name] = (imageWrites[name] ?? 0) + writes;
      }
    }
    for (let i = 1; i < runs; ++i) {
      add("Open TABLE file (demo.tbl)", await fileCommand(page, "#table-file", demoTable, 1));
    }
    const log = await page.$$eval("#log > div", (rows) => rows.map((r) => r.textContent));
    if (!log.some((line) => line === "Inserting '(text view)'.")) fail("Insert did not run");
    console.log(`  (the idle warm-up after the load, when Decode Text was first clicked: ${warm})`);
    // The first Decode Text after the load against the later ones.
    const decodes = results.get("Decode Text");
    const firstRatio = decodes[0] / median(decodes.slice(1));
    row("the first Decode Text against the later ones", `${fmt(decodes[0])}, x${firstRatio.toFixed(2)}`, "within x1.3", firstRatio <= 1.3);
    for (const [name, values] of results) {
      const storage = name.startsWith("  ");
      const goal = storage ? "after the answer" : "under 50 ms";
      const met = storage ? undefined : Math.max(...values) < 50;
      row(name, `${fmt(median(values))}, ${fmt(Math.max(...values))}`, goal, met);
      if (process.env.PAGE_SPEED_ALL) console.log("     ", values.map((v) => v.toFixed(1)).join(" "));
    }
    // Insert writes the same text each time: the image changes only the first.
    console.log("  Image writes to the storage over all runs (the image is stored only when it changed):");
    for (const [name, count] of Object.entries(imageWrites)) console.log(`    ${name.padEnd(40)} ${count}`);
  } finally {
    await context.close();
  }
}

// The first Decode Text of a user who clicks it a moment after the image
// and the table are loaded, once the page's warm-up is done: in each of
// several fresh pages, Open ROM file, Open TABLE file, the warm-up, then
// Decode Text a few times; the first against the median of the others.
async function warmedFirstDecode(browser, url) {
  const pages = Math.min(runs, 5);
  console.log(`\nThe first Decode Text once the warm-up after the load is done, ${pages} fresh pages:`);
  const ratios = [];
  const firsts = [];
  for (let i = 0; i < pages; ++i) {
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      page.on("dialog", (dialog) => dialog.dismiss());
      await page.evaluateOnNewDocument(markReady);
      await page.evaluateOnNewDocument(pageMeasure);
      await page.goto(url);
      await waitReady(page);
      await fileCommand(page, "#rom-file", demoRom, 2);
      await fileCommand(page, "#table-file", demoTable, 1);
      if (!(await page.evaluate(() => window.h4text.warmedUp()))) fail("the warm-up did not run");
      const decodes = [];
      for (let n = 0; n < 5; ++n) {
        const { ms, changed } = await clickCommand(page, "#decode");
        if (n === 0 && !changed) fail("Decode Text left the editor as it was");
        decodes.push(ms);
        await page.evaluate(() => window.h4text.stored());
      }
      firsts.push(decodes[0]);
      ratios.push(decodes[0] / median(decodes.slice(1)));
      if (process.env.PAGE_SPEED_ALL) console.log("     ", decodes.map((v) => v.toFixed(1)).join(" "));
    } finally {
      await context.close();
    }
  }
  row("the first Decode Text, median", fmt(median(firsts)), "-");
  row("  against the later ones of its page, median", `x${median(ratios).toFixed(2)}`, "within x1.3", median(ratios) <= 1.3);
}

// --- The preview -----------------------------------------------------------

// From each key press (its keydown, in the page) to the frame painted after
// the preview drew the string's pages again, with the demo's profile, in a
// block that goes over two pages. Checks that each key did redraw it.
async function previewLatency(browser, url) {
  const keys = runs * 6;
  console.log(`\nThe preview, key press to the string's pages drawn, ${keys} keys (median, slowest; the goal: in the first frame after the key):`);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    page.on("dialog", (dialog) => dialog.dismiss());
    await page.evaluateOnNewDocument(markReady);
    await page.goto(url);
    await waitReady(page);
    const logCount = () => page.evaluate(() => document.querySelectorAll("#log > div").length);
    for (const [input, file] of [
      ["#rom-file", demoRom],
      ["#table-file", demoTable],
      ["#preview-profile", path.resolve(path.dirname(new URL(import.meta.url).pathname), "../examples/demo.h4preview")],
    ]) {
      const before = await logCount();
      await (await page.$(input)).uploadFile(file);
      await page.waitForFunction((n) => document.querySelectorAll("#log > div").length > n, {}, before);
    }
    await page.evaluate(() =>
      window.h4text.setScript(
        ".START-TEXT = $0x2F07D\n.END-TEXT = $0x2FC50\n_Label_A:\n.TEXT\n" +
          "The harbour of Halcyra sleeps under a grey sky while the gulls circle the masts, and old " +
          "Maren mends her nets by the lighthouse\n.ENDT",
      ),
    );
    await page.click("#editor .cm-content");
    await page.keyboard.down("Control");
    await page.keyboard.press("End");
    await page.keyboard.up("Control");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("End");
    const times = [];
    for (let i = 0; i < keys; ++i) {
      await page.evaluate(() => {
        window.__previewDone = new Promise((resolve) => {
          document.addEventListener(
            "keydown",
            () => {
              const t0 = performance.now();
              const redraws = window.h4text.preview().redraws;
              // The pages are drawn in a frame's animation callbacks, and on
              // the screen when that frame is painted: the frame's number
              // after the key, and the time to the drawing.
              let frames = 0;
              const wait = () => {
                ++frames;
                if (window.h4text.preview().redraws === redraws) {
                  requestAnimationFrame(wait);
                  return;
                }
                resolve({ ms: window.h4text.preview().drawnAt - t0, frames });
              };
              requestAnimationFrame(wait);
            },
            { once: true, capture: true },
          );
        });
      });
      await page.keyboard.type(i % 6 === 5 ? " " : "s");
      times.push(await page.evaluate(() => window.__previewDone));
    }
    // A drawing seen in the frame after the key's first frame was drawn in
    // that first frame, after this callback (callbacks run in their order).
    const inFrame = times.filter((t) => t.frames <= 2).length;
    const shown = await page.evaluate(() => window.h4text.preview());
    if (shown.pages.length < 2) fail(`the preview shows ${shown.pages.length} pages, not the string's two or more`);
    const ms = times.map((t) => t.ms);
    row("key press to the pages drawn (waiting for the frame)", `${fmt(median(ms))}, ${fmt(Math.max(...ms))}`, "-");
    row("  drawn in the first frame after the key", `${inFrame} of ${keys}`, "all", inFrame === keys);
  } finally {
    await context.close();
  }
}

const server = await startServer(site);
const browser = await launchBrowser();
try {
  sizes();
  await loads(browser, server.url, new URL(`file://${path.resolve(site, "h4text.html")}`).href);
  await commands(browser, server.url);
  await warmedFirstDecode(browser, server.url);
  await previewLatency(browser, server.url);
} finally {
  await browser.close();
  server.stop();
}
