// A local static server for the built page and a headless Chromium driven by
// puppeteer-core; shared by the page's test and the screenshot script.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

const serveScript = fileURLToPath(new URL("../../scripts/web-serve.py", import.meta.url));

// The page's own server (scripts/web-serve.py, which scripts/web.sh runs) on
// 127.0.0.1 and a free port, serving `folder`.
export async function startServer(folder) {
  const port = await freePort();
  const server = spawn("python3", [serveScript, String(port), folder], { stdio: "ignore" });
  let failed = null;
  server.on("error", (error) => {
    failed = error;
  });
  const url = `http://127.0.0.1:${port}/`;
  for (let tries = 0; ; ++tries) {
    if (failed) throw new Error(`the page's server could not start: ${failed.message}`);
    try {
      const response = await fetch(url);
      if (response.ok) break;
    } catch (error) {
      if (tries > 100 || server.exitCode !== null) {
        server.kill();
        throw new Error(`the page's server did not start: ${error.message}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  return { url, stop: () => server.kill() };
}

export function launchBrowser(width = 1200, height = 860) {
  const executablePath = process.env.H4_CHROMIUM || "/usr/bin/chromium";
  return puppeteer.launch({
    executablePath,
    headless: true,
    // Chromium's sandbox does not run as root.
    args: ["--no-sandbox", "--disable-dev-shm-usage", `--window-size=${width},${height}`],
    defaultViewport: { width, height },
  });
}

// Opens the page and waits until its module is ready. The browser's own
// dialogs are recorded by type; leaving the page (beforeunload) is allowed,
// any other is dismissed.
export async function openPage(browser, url, { setUp } = {}) {
  const page = await browser.newPage();
  const errors = [];
  const dialogs = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.type());
    return dialog.type() === "beforeunload" ? dialog.accept() : dialog.dismiss();
  });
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
