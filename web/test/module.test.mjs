// The module the page runs, under Node: the program's whole cycle on the demo
// image, compared byte for byte with the companion (h4text-cli).
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { describe, test } from "node:test";
import { cliOutput, demoRom, demoTable, read, runCli, tempDir, translateDemoScript } from "./support.mjs";

const createH4Text = createRequire(import.meta.url)(process.env.H4_NODE_MODULE);
const module = await createH4Text();
const latin1 = (bytes) => Buffer.from(bytes).toString("latin1");

// A session whose Log and dialogs are recorded; questions get `answer`.
function newSession({ answer = false } = {}) {
  const page = { log: [], asked: [], alerts: [], answer };
  const session = new module.Session({
    log: (line) => page.log.push(latin1(line)),
    confirm: (text) => {
      page.asked.push(latin1(text));
      return page.answer;
    },
    alert: (text) => page.alerts.push(latin1(text)),
  });
  return { session, page };
}

function loadedSession() {
  const opened = newSession();
  assert.equal(opened.session.openRom("demo.nes", read(demoRom)), true);
  assert.equal(opened.session.openTable("demo.tbl", read(demoTable)), true);
  return opened;
}

describe("decode", () => {
  for (const { name, call, args } of [
    { name: "Decode Text", call: "decode", args: [] },
    { name: "Decode Text, pre-filled", call: "decodeFilled", args: ["--filled"] },
  ]) {
    test(`${name} gives the companion's script byte for byte`, () => {
      const { session } = loadedSession();
      const script = session[call]();
      assert.ok(script instanceof Uint8Array);
      assert.deepEqual(Buffer.from(script), cliOutput(["decode", demoRom, demoTable, ...args]));
    });
  }

  test("without an image the view is left alone and the Log says why", () => {
    const { session, page } = newSession();
    assert.equal(session.decode(), null);
    assert.deepEqual(page.log, ["Error: ROM file not loaded."]);
  });
});

describe("full cycle", () => {
  test("an edited script inserts into the same image and IPS patch as the companion's", () => {
    const { session, page } = loadedSession();
    const edited = translateDemoScript(latin1(session.decodeFilled()), "\r\n");
    const scriptBytes = Buffer.from(edited, "latin1");

    const dir = tempDir();
    const scriptFile = path.join(dir, "script.txt");
    writeFileSync(scriptFile, scriptBytes);
    const cliImage = path.join(dir, "translated.nes");
    const cliPatch = path.join(dir, "translated.ips");
    cliOutput(["insert", demoRom, demoTable, scriptFile, "-o", cliImage]);
    cliOutput(["insert", demoRom, demoTable, scriptFile, "--ips", cliPatch]);
    const cliBps = path.join(dir, "translated.bps");
    cliOutput(["insert", demoRom, demoTable, scriptFile, "--bps", cliBps]);

    assert.equal(session.romModified(), false);
    assert.equal(session.insertScript(scriptBytes), true);
    assert.equal(page.log.at(-1), "-------------------- Process completed --------------------");
    assert.equal(session.romModified(), true);
    const image = Buffer.from(session.romBytes());
    assert.notDeepEqual(image, read(demoRom));
    assert.deepEqual(image, read(cliImage));
    assert.deepEqual(Buffer.from(session.ipsPatch()), read(cliPatch));
    assert.deepEqual(Buffer.from(session.bpsPatch()), read(cliBps));
    assert.equal(session.romName(), "demo.nes");

    // Decoding the new image shows the new text.
    assert.match(latin1(session.decode()), /Kaufen[\s\S]*Verkaufen[\s\S]*Gehen/);
  });

  test("the room meter gives the companion's dry-run figures", () => {
    const { session } = loadedSession();
    const edited = Buffer.from(translateDemoScript(latin1(session.decodeFilled()), "\r\n"), "latin1");
    const dir = tempDir();
    const scriptFile = path.join(dir, "script.txt");
    writeFileSync(scriptFile, edited);
    const report = runCli(["insert", demoRom, demoTable, scriptFile, "--dry-run"]).stdout.toString();
    const room = report.match(/(\d+) bytes of room/)[1];
    const left = report.match(/left: +(\d+) byte/)[1];
    assert.equal(session.roomText(edited), `Room: ${left} of ${room} bytes left`);
    assert.equal(latin1(session.failureLocation(edited)), "");
    // The meter is a trial: the image is untouched.
    assert.equal(session.romModified(), false);
    assert.deepEqual(Buffer.from(session.romBytes()), read(demoRom));
  });
});

describe("failures", () => {
  test("a script that does not insert changes nothing, and the failure names its line", () => {
    const { session, page } = loadedSession();
    const script = latin1(session.decodeFilled()).replace("\r\nBuy\r\n", "\r\nBuy\u00a7\r\n");
    const bytes = Buffer.from(script, "latin1");
    const dir = tempDir();
    const scriptFile = path.join(dir, "script.txt");
    writeFileSync(scriptFile, bytes);
    const companion = runCli(["insert", demoRom, demoTable, scriptFile, "--dry-run"]);
    assert.equal(companion.status, 1);

    const location = latin1(session.failureLocation(bytes));
    assert.match(location, /No match for for character '\u00a7'/);
    assert.match(location, /^\(text view\):\d+:\d+: error: no table entry for the character/m);

    assert.equal(session.insertScript(bytes), false);
    assert.equal(session.romModified(), false);
    assert.deepEqual(Buffer.from(session.romBytes()), read(demoRom));
    // The same failure lines as the companion's, but for the file's path.
    const failure = page.log.slice(page.log.findIndex((line) => line.startsWith("Inserting '")) + 1);
    // The companion ends with the line that says where; the page shows it
    // beside the editor instead.
    const companionLines = companion.stderr.trimEnd().split("\n").slice(0, -1);
    assert.deepEqual(failure, companionLines.slice(-failure.length));
  });

  test("Insert without a table asks for one and never takes the script for it", () => {
    const { session, page } = newSession();
    assert.equal(session.openRom("demo.nes", read(demoRom)), true);
    assert.equal(session.insertScript(Buffer.from(".PTRLIST 0\r\n", "latin1")), false);
    assert.equal(session.tableLoaded(), false);
    assert.equal(session.romModified(), false);
    assert.ok(!page.log.some((line) => line.startsWith("Inserting")), page.log.join("\n"));
  });

  test("opening an image over unsaved changes asks first", () => {
    const { session, page } = loadedSession();
    const edited = translateDemoScript(latin1(session.decodeFilled()), "\r\n");
    assert.equal(session.insertScript(Buffer.from(edited, "latin1")), true);
    // Cancel in the question's box keeps the changed image: only a download
    // keeps its changes beyond the page.
    page.answer = false;
    assert.equal(session.openRom("other.nes", read(demoRom)), false);
    assert.deepEqual(page.asked, ["ROM data modified. Save data back to the ROM file?"]);
    assert.equal(session.romName(), "demo.nes");
    assert.equal(session.romModified(), true);
    page.answer = true;
    assert.equal(session.openRom("other.nes", read(demoRom)), true);
    assert.equal(page.asked.length, 2);
    assert.equal(session.romName(), "other.nes");
    // The patch starts from the newly loaded file.
    assert.deepEqual(Buffer.from(session.ipsPatch()), Buffer.from("PATCHEOF", "latin1"));
  });

  test("the image picked again under its own name loads, also when the changes are saved first", () => {
    for (const answer of [true]) {
      const { session, page } = newSession({ answer });
      session.openRom("demo.nes", read(demoRom));
      session.openTable("demo.tbl", read(demoTable));
      const edited = translateDemoScript(latin1(session.decodeFilled()), "\r\n");
      assert.equal(session.insertScript(Buffer.from(edited, "latin1")), true);
      assert.equal(session.openRom("demo.nes", read(demoRom)), true);
      assert.equal(page.asked.length, 1);
      assert.equal(session.romModified(), false);
      assert.deepEqual(Buffer.from(session.romBytes()), read(demoRom), `answer ${answer}`);
    }
  });
});
