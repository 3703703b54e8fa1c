// What the web tests share: the companion and the demo kit they compare
// with, named by scripts/web-test.sh in the environment, and the page's
// controls as the tests in the browser drive them.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the web tests through scripts/web-test.sh`);
  return value;
}

export const cli = required("H4_CLI");
export const demoRom = required("H4_DEMO_ROM");
export const demoTable = required("H4_DEMO_TABLE");

export function tempDir() {
  return mkdtempSync(path.join(tmpdir(), "h4text-web-test-"));
}

// Runs h4text-cli; its standard output as bytes, and its exit code.
export function runCli(args) {
  const run = spawnSync(cli, args, { maxBuffer: 64 << 20 });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString("latin1") };
}

export function cliOutput(args) {
  return execFileSync(cli, args, { maxBuffer: 64 << 20, stdio: ["ignore", "pipe", "pipe"] });
}

export const read = (file) => readFileSync(file);

// --- The page in the browser (a puppeteer page) ---------------------------

export const COMPLETED = "-------------------- Process completed --------------------";

export const logLines = (page) => page.$$eval("#log > div", (rows) => rows.map((row) => row.textContent));

// Waits for the Log to hold `count` lines at least; returns them all.
export async function waitForLog(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll("#log > div").length >= n, {}, count);
  return logLines(page);
}

// Waits until the Log's last line is `line`.
export async function waitForLastLog(page, line) {
  await page.waitForFunction(
    (text) => document.querySelector("#log > div:last-child")?.textContent === text,
    { timeout: 10000 },
    line,
  );
}

// Clicks a control and waits until the command it ran is done.
export async function clickAndWait(page, selector) {
  await page.click(selector);
  await page.waitForFunction(() => window.h4text.idle(), { timeout: 10000 });
}

export const getScript = (page) => page.evaluate(() => window.h4text.getScript());

// The bytes of each download `names` that `action` (a click...) starts, in
// a folder of their own so that no earlier download can stand in for one.
export async function downloadsOf(page, names, action) {
  const folder = tempDir();
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await action();
  for (let tries = 0; tries < 200; ++tries) {
    const pending = readdirSync(folder).some((entry) => entry.endsWith(".crdownload"));
    if (!pending && names.every((name) => existsSync(path.join(folder, name)))) {
      return names.map((name) => read(path.join(folder, name)));
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no downloads of ${names.join(", ")} in ${folder}: ${readdirSync(folder).join(", ")}`);
}

// Opens the demo kit's image and table through the file inputs; resolves
// once the Log has the lines of both loads.
export async function openDemo(page) {
  const before = (await logLines(page)).length;
  await (await page.$("#rom-file")).uploadFile(demoRom);
  await waitForLog(page, before + 2);
  await (await page.$("#table-file")).uploadFile(demoTable);
  await waitForLog(page, before + 3);
}

// The one warning the translated demo script gets: the dash lines removed
// leave blocks empty where the image held text.
export const DEMO_EMPTIED_WARNING = {
  line: 213,
  column: 1,
  editorColumn: 1,
  severity: "warning",
  message: "10 strings of the image written empty by empty blocks (lines 213, 219, 225 and 7 more)",
};

// The translator's edit of the pre-filled demo script, as the README makes
// it: three menu words translated and the free lines of dashes removed for
// room. `text` has the script's lines in any line-break form; the result has
// them joined by `eol`.
export function translateDemoScript(text, eol) {
  const words = { Buy: "Kaufen", Sell: "Verkaufen", Leave: "Gehen" };
  const lines = text.split(/\r\n|\r|\n/);
  const edited = lines.filter((line) => !/^-+$/.test(line)).map((line) => words[line] ?? line);
  if (edited.length === lines.length) throw new Error("the demo script holds no free lines");
  return edited.join(eol);
}

// The progress cases every frontend shares (tests/data/progress_cases.txt):
// each { name, start ("template" or "filled"), edits [[from, to]...],
// dropDashes, translated, strings }.
export function progressCases() {
  const file = new URL("../../tests/data/progress_cases.txt", import.meta.url);
  const cases = [];
  for (const line of readFileSync(file, "utf8").split("\n")) {
    if (line === "" || line.startsWith("#")) continue;
    if (line.startsWith("case ")) {
      cases.push({ name: line.slice(5), start: "", edits: [], dropDashes: false });
      continue;
    }
    const c = cases.at(-1);
    if (line.startsWith("start ")) c.start = line.slice(6);
    else if (line === "drop dashes") c.dropDashes = true;
    else if (line.startsWith("edit ")) {
      const arrow = line.indexOf(" =>");
      c.edits.push([line.slice(5, arrow), line.slice(arrow + 4)]);
    } else if (line.startsWith("expect ")) {
      const [translated, , strings] = line.slice(7).split(" ");
      c.translated = Number(translated);
      c.strings = Number(strings);
    } else throw new Error(`progress_cases.txt: ${line}`);
  }
  return cases;
}

// `script` (lines joined by `eol`) with the case's edits made.
export function applyProgressCase(c, script, eol) {
  for (const [from, to] of c.edits) {
    const lines = script.split(eol);
    let at = -1;
    if (from.startsWith("#")) {
      let seen = 0;
      at = lines.findIndex((line) => line === ".TEXT" && ++seen === Number(from.slice(1)));
    } else {
      at = lines.findIndex((line, i) => line === ".TEXT" && lines[i + 1] === from && lines[i + 2] === ".ENDT");
    }
    if (at < 0) throw new Error(`${c.name}: no block ${from}`);
    let end = at + 1;
    while (lines[end] !== ".ENDT") end++;
    lines.splice(at + 1, end - at - 1, to);
    script = lines.join(eol);
  }
  if (c.dropDashes) script = script.split(eol).filter((line) => !/^-+$/.test(line)).join(eol);
  return script;
}
