// The page as scripts/web.sh serves it: each file compressed as the request
// accepts (Brotli first, then gzip, else as it is), and the WebAssembly a
// file of its own that Chromium fetches compressed.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { spawn } from "node:child_process";
import { request } from "node:http";
import { fileURLToPath } from "node:url";
import path from "node:path";
import zlib from "node:zlib";
import { describe, test } from "node:test";
import { launchBrowser, startServer, waitUntilReady } from "./browser.mjs";

const site = process.env.H4_SITE;
if (!site) throw new Error("H4_SITE is not set: run the web tests through scripts/web-test.sh");

// One GET with exactly the headers given (fetch would add its own
// Accept-Encoding and undo the encoding).
function get(url, headers) {
  return new Promise((resolve, reject) => {
    const call = request(url, { headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ headers: response.headers, status: response.statusCode, body: Buffer.concat(chunks) }));
    });
    call.on("error", reject);
    call.end();
  });
}

const DECODE = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, none: (bytes) => bytes };

describe("scripts/web.sh", () => {
  test("PORT=0 serves the page on a free port and says which", async () => {
    const root = fileURLToPath(new URL("../..", import.meta.url));
    const web = spawn("bash", ["scripts/web.sh"], { cwd: root, env: { ...process.env, PORT: "0" }, stdio: ["ignore", "pipe", "pipe"], detached: true });
    try {
      const url = await new Promise((resolve, reject) => {
        let said = "";
        web.stdout.on("data", (chunk) => {
          said += chunk;
          const line = said.match(/^Serving it on (http:\/\/127\.0\.0\.1:(\d+)), /m);
          if (line && Number(line[2]) > 0) resolve(line[1]);
        });
        web.on("exit", (code) => reject(new Error(`scripts/web.sh ended (${code}) before it served:\n${said}`)));
      });
      const page = await get(`${url}/`, {});
      assert.equal(page.status, 200);
      assert.deepEqual(page.body, readFileSync(path.join(site, "index.html")));
    } finally {
      process.kill(-web.pid);
    }
  });
});

describe("the page's server", () => {
  const cases = [
    { accept: "gzip, deflate, br", encoding: "br" },
    { accept: "gzip, deflate", encoding: "gzip" },
    { accept: "br;q=0, gzip", encoding: "gzip" },
    { accept: "identity", encoding: "none" },
    { accept: undefined, encoding: "none" },
  ];
  const files = [
    { url: "", file: "index.html", type: "text/html; charset=utf-8" },
    { url: "app.js", file: "app.js", type: "text/javascript" },
    { url: "h4text.js", file: "h4text.js", type: "text/javascript" },
    { url: "h4text.wasm", file: "h4text.wasm", type: "application/wasm" },
  ];
  test("hands out each file as the request's Accept-Encoding takes it, the same bytes once decoded", async () => {
    const server = await startServer(site);
    try {
      for (const { accept, encoding } of cases) {
        for (const { url, file, type } of files) {
          const headers = accept === undefined ? {} : { "Accept-Encoding": accept };
          const response = await get(server.url + url, headers);
          const what = `${file} for Accept-Encoding ${accept}`;
          assert.equal(response.status, 200, what);
          assert.equal(response.headers["content-encoding"], encoding === "none" ? undefined : encoding, what);
          assert.equal(response.headers["content-type"], type, what);
          assert.equal(response.headers.vary, "Accept-Encoding", what);
          assert.equal(Number(response.headers["content-length"]), response.body.length, what);
          assert.deepEqual(DECODE[encoding](response.body), readFileSync(path.join(site, file)), what);
        }
      }
      assert.equal((await get(`${server.url}no-such-file.js`, { "Accept-Encoding": "gzip" })).status, 404);
    } finally {
      server.stop();
    }
  });

  test("Chromium gets the WebAssembly as a file of its own, compressed, and the page runs", async () => {
    const server = await startServer(site);
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      const encodings = {};
      page.on("response", (response) => {
        encodings[new URL(response.url()).pathname] = response.headers()["content-encoding"] ?? "none";
      });
      await page.goto(server.url);
      await waitUntilReady(page);
      for (const file of ["/", "/app.js", "/h4text.js", "/h4text.wasm"]) {
        assert.ok(["br", "gzip"].includes(encodings[file]), `${file}: ${encodings[file]}`);
      }
      // The module it loaded holds no WebAssembly of its own.
      assert.ok(!readFileSync(path.join(site, "h4text.js"), "latin1").includes("base64,AGFzbQ"));
    } finally {
      await browser.close();
      server.stop();
    }
  });
});
