// A local static server for the built page and a headless Chromium driven by
// puppeteer-core; shared by the page's test and the screenshot script.
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const serveScript = fileURLToPath(new URL("../../scripts/web-serve.py", import.meta.url));

// The page's own server (scripts/web-serve.py, which scripts/web.sh runs) on
// 127.0.0.1, serving `folder`. It binds a free port itself and says which:
// a port chosen here and handed to it could be taken by another program
// (another test run) in between, and the page would load from that one.
export async function startServer(folder) {
  const server = spawn("python3", [serveScript, "0", folder], { stdio: ["ignore", "pipe", "ignore"] });
  const port = await new Promise((resolve, reject) => {
    let said = "";
    server.stdout.on("data", (chunk) => {
      said += chunk;
      const line = said.match(/^(\d+)\n/);
      if (line) resolve(Number(line[1]));
    });
    server.on("error", (error) => reject(new Error(`the page's server could not start: ${error.message}`)));
    server.on("exit", (code) => reject(new Error(`the page's server ended (${code}) before it listened`)));
  });
  const url = `http://127.0.0.1:${port}/`;
  const response = await fetch(url);
  if (!response.ok) {
    server.kill();
    throw new Error(`the page's server answers ${response.status} for ${url}`);
  }
  return { url, stop: () => server.kill() };
}

// `userDataDir`: the browser's profile (its storage), kept across launches;
// by default a fresh one each time.
export function launchBrowser(width = 1200, height = 860, { userDataDir } = {}) {
  const executablePath = process.env.H4_CHROMIUM || "/usr/bin/chromium";
  return puppeteer.launch({
    executablePath,
    headless: true,
    userDataDir,
    // Chromium's sandbox does not run as root.
    args: ["--no-sandbox", "--disable-dev-shm-usage", `--window-size=${width},${height}`],
    defaultViewport: { width, height },
  });
}

// A stand-in for the browser's save picker (showSaveFilePicker, which a
// headless browser cannot show), installed before the page's own script
// runs: `window.__h4savePicker.mode` says what the next pick does: "write"
// (the file is written and recorded in `saves` as { name, bytes }), "cancel"
// (the user closes the picker), "refuse" (the file picked cannot be
// written) or "gone" (the browser has no picker: only downloads).
export function fakeSavePicker(mode = "write") {
  return (page) =>
    page.evaluateOnNewDocument((initial) => {
      const picker = { mode: initial, saves: [], picks: 0 };
      window.__h4savePicker = picker;
      const fake = async (options) => {
        ++picker.picks;
        if (picker.mode === "cancel") throw new DOMException("The user aborted a request.", "AbortError");
        const name = options?.suggestedName || "unnamed";
        return {
          kind: "file",
          name,
          async createWritable() {
            if (picker.mode === "refuse") throw new DOMException("The file is read-only.", "NoModificationAllowedError");
            const parts = [];
            return {
              async write(data) {
                parts.push(new Uint8Array(data instanceof Blob ? await data.arrayBuffer() : data));
              },
              async close() {
                picker.saves.push({ name, bytes: parts.flatMap((part) => [...part]) });
              },
              async abort() {},
            };
          },
        };
      };
      if (initial === "gone") delete window.showSaveFilePicker;
      else window.showSaveFilePicker = fake;
    }, mode);
}

// Opens the page and waits until its module is ready. The browser's own
// dialogs are recorded by type; leaving the page (beforeunload) is allowed,
// any other is dismissed.
export async function openPage(browser, url, { setUp, savePicker = "write" } = {}) {
  const page = await browser.newPage();
  const errors = [];
  const dialogs = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.type());
    return dialog.type() === "beforeunload" ? dialog.accept() : dialog.dismiss();
  });
  await fakeSavePicker(savePicker)(page);
  if (setUp) await setUp(page);
  await page.goto(url);
  await waitUntilReady(page);
  return { page, errors, dialogs };
}

// Opens the page at `url` (the single file, from disk) with the network off,
// as openPage does; `requests` records every request that would have left
// the machine (each is refused), so that a test can check there was none.
export async function openOffline(browser, url) {
  const requests = [];
  const opened = await openPage(browser, url, {
    setUp: async (page) => {
      await page.setOfflineMode(true);
      await page.setRequestInterception(true);
      page.on("request", (request) => {
        const address = request.url();
        if (address.startsWith("file:") || address.startsWith("data:") || address.startsWith("blob:")) {
          request.continue();
        } else {
          requests.push(address);
          request.abort();
        }
      });
    },
  });
  return { ...opened, requests };
}

export function waitUntilReady(page) {
  return page.waitForFunction(() => document.body.dataset.ready === "true", { timeout: 60000 });
}
