// The module the page runs, under Node: the window's commands through the
// page's window layer, on the demo image, compared byte for byte with the
// companion (h4text-cli); the questions and their answers; the script's
// download and opening; the work kept and restored.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { describe, test } from "node:test";
import { Command, logLineText, PageSession } from "../src/session.js";
import {
  applyProgressCase,
  cliOutput,
  DEMO_EMPTIED_WARNING,
  demoRom,
  demoTable,
  progressCases,
  read,
  runCli,
  tempDir,
  translateDemoScript,
} from "./support.mjs";

const createH4Text = createRequire(import.meta.url)(process.env.H4_NODE_MODULE);
// Each test runs a module of its own, and each module listens on the process.
process.setMaxListeners(64);
const latin1 = (bytes) => Buffer.from(bytes).toString("latin1");
// The editor's text: lines joined by LF, as CodeMirror holds them.
const editorText = (text) => text.replace(/\r\n/g, "\n");
// The marks of an analysis with their messages as text.
const marksOf = (analysis) => analysis.marks.map((mark) => ({ ...mark, message: logLineText(mark.message) }));

const ROM_QUESTION = "ROM data modified. Save data back to the ROM file?";
const TEXT_QUESTION = "TEXT data modified. Save it to a file?";

// A session on a module of its own, whose Log, questions and editor are
// the test's: questions take their answers from `answers` ("yes", "no",
// "cancel"), in order; the browser's save of a file a question's Yes saves
// is recorded in `saves` and answers from `saveOutcomes` ("saved",
// "handed", "cancelled", "failed"; "saved" when none is given), saving
// under the name offered.
async function newSession() {
  const module = await createH4Text();
  const page = { log: [], asked: [], answers: [], alerts: [], view: "", saves: [], saveOutcomes: [] };
  const session = new PageSession(module, {
    log: (line) => page.log.push(logLineText(line)),
    ask: async (text, caption, escapeCancels) => {
      page.asked.push([logLineText(text), logLineText(caption), escapeCancels]);
      assert.ok(page.answers.length > 0, `no answer for "${logLineText(text)}"`);
      return page.answers.shift();
    },
    alert: (text) => page.alerts.push(logLineText(text)),
    save: async (kind, name, bytes) => {
      page.saves.push({ kind, name, bytes: Buffer.from(bytes) });
      return { outcome: page.saveOutcomes.shift() ?? "saved", name };
    },
    readView: () => page.view,
  });
  // Runs a command as the page does: its new text goes into the editor.
  const run = async (command, file) => {
    const result = await session.run(command, file);
    if (result.text !== null) page.view = editorText(result.text);
    return result;
  };
  const open = (command, name, bytes) => run(command, session.keep(name, bytes));
  return { session, s: session.session, page, run, open };
}

async function loadedSession() {
  const opened = await newSession();
  await opened.open(Command.openRom, "demo.nes", read(demoRom));
  await opened.open(Command.openTable, "demo.tbl", read(demoTable));
  assert.equal(opened.s.romLoaded(), true);
  assert.equal(opened.s.tableLoaded(), true);
  return opened;
}

// A session whose image holds the translation of the demo script, inserted.
async function translatedSession() {
  const opened = await loadedSession();
  await opened.run(Command.decodeFilled);
  opened.page.view = translateDemoScript(opened.page.view, "\n");
  opened.s.setTextModified();
  await opened.run(Command.insert);
  assert.equal(opened.s.romModified(), true);
  return opened;
}

describe("the window's commands", () => {
  for (const { name, command, args } of [
    { name: "Decode Text", command: Command.decode, args: [] },
    { name: "Decode Text, pre-filled", command: Command.decodeFilled, args: ["--filled"] },
  ]) {
    test(`${name} gives the companion's script`, async () => {
      const { run, page, s } = await loadedSession();
      await run(command);
      assert.equal(page.view, editorText(latin1(cliOutput(["decode", demoRom, demoTable, ...args]))));
      assert.equal(s.textModified(), false);
    });
  }

  test("the Log names the files as the user picked them", async () => {
    const { page } = await loadedSession();
    assert.deepEqual(page.log, [
      "'demo.nes' loaded successfully!",
      "-------------------- Process completed --------------------",
      "Table file 'demo.tbl' loaded successfully!",
    ]);
  });

  test("without an image Decode Text leaves the view alone and the Log says why", async () => {
    const { run, page } = await newSession();
    const result = await run(Command.decode);
    assert.equal(result.text, null);
    assert.deepEqual(page.log, ["Error: ROM file not loaded."]);
  });

  test("an edited script inserts into the companion's image, IPS and BPS patch", async () => {
    const { s, page } = await translatedSession();
    const dir = tempDir();
    const script = path.join(dir, "script.txt");
    writeFileSync(script, Buffer.from(page.view.split("\n").join("\r\n"), "latin1"));
    const [image, ips, bps] = ["t.nes", "t.ips", "t.bps"].map((name) => path.join(dir, name));
    cliOutput(["insert", demoRom, demoTable, script, "-o", image]);
    cliOutput(["insert", demoRom, demoTable, script, "--ips", ips]);
    cliOutput(["insert", demoRom, demoTable, script, "--bps", bps]);
    assert.ok(page.log.includes("Inserting '(text view)'."), page.log.join("\n"));
    assert.equal(page.log.at(-1), "-------------------- Process completed --------------------");
    assert.deepEqual(Buffer.from(s.romBytes()), read(image));
    assert.deepEqual(Buffer.from(s.ipsPatch()), read(ips));
    assert.deepEqual(Buffer.from(s.bpsPatch()), read(bps));
  });

  test("the room meter gives the companion's dry-run figures from one trial", async () => {
    const { run, page, s } = await loadedSession();
    await run(Command.decodeFilled);
    const edited = translateDemoScript(page.view, "\n");
    const dir = tempDir();
    const script = path.join(dir, "script.txt");
    writeFileSync(script, Buffer.from(edited.split("\n").join("\r\n"), "latin1"));
    const report = runCli(["insert", demoRom, demoTable, script, "--dry-run"]).stdout.toString();
    const room = report.match(/(\d+) bytes of room/)[1];
    const left = report.match(/left: +(\d+) byte/)[1];
    const analysis = s.analyze(edited);
    assert.equal(logLineText(analysis.room), `Room: ${left} of ${room} bytes left, 1 warning`);
    assert.equal(logLineText(analysis.failure), "");
    assert.deepEqual(marksOf(analysis), [DEMO_EMPTIED_WARNING]);
    assert.equal(s.romModified(), false);
  });

  test("the translation's progress counts each shared case as the companion does", async () => {
    const { run, page, s } = await loadedSession();
    for (const c of progressCases()) {
      await run(c.start === "filled" ? Command.decodeFilled : Command.decode);
      const edited = applyProgressCase(c, page.view, "\n");
      const expected = `Translated: ${c.translated} of ${c.strings} strings`;
      assert.equal(logLineText(s.analyze(edited).progress), expected, c.name);
    }
    // After the insertion the count still compares with the image as loaded.
    await run(Command.decodeFilled);
    page.view = applyProgressCase(progressCases().find((c) => c.translated === 3), page.view, "\n");
    s.setTextModified();
    await run(Command.insert);
    assert.equal(s.romModified(), true);
    assert.equal(logLineText(s.analyze(page.view).progress), "Translated: 3 of 28 strings");
  });

  test("no progress without a table", async () => {
    const { open, s } = await newSession();
    await open(Command.openRom, "demo.nes", read(demoRom));
    assert.equal(logLineText(s.analyze(".TEXT\nA\n.ENDT").progress), "");
  });
});

describe("marks and failures", () => {
  test("every failing line is marked with its line, column and message", async () => {
    const { run, page, s } = await loadedSession();
    await run(Command.decodeFilled);
    const lines = page.view.split("\n");
    const buy = lines.indexOf("Buy");
    const leave = lines.indexOf("Leave");
    lines[buy] = "Bu\u00a7y";
    lines[leave] = "Leave\u2019";
    const text = lines.join("\n");
    const marks = s.analyze(text).marks.map((mark) => ({ ...mark, message: logLineText(mark.message) }));
    assert.deepEqual(
      marks.map(({ line, column, severity }) => ({ line, column, severity })),
      [
        { line: buy + 1, column: 3, severity: "error" },
        { line: leave + 1, column: 6, severity: "error" },
      ],
    );
    assert.match(marks[0].message, /^no table entry for the character '\u00a7'/);
    assert.equal(marks[1].message, "the character '\u2019' (U+2019) is not a single byte");
    assert.match(logLineText(s.analyze(text).failure), new RegExp(`^\\(text view\\):${buy + 1}:3: error: `));
  });

  test("a failed insertion changes nothing, says where, and the cursor goes to its line", async () => {
    const { run, page, s } = await loadedSession();
    await run(Command.decodeFilled);
    const lines = page.view.split("\n");
    const buy = lines.indexOf("Buy");
    lines[buy] = "Buy\u00a7";
    page.view = lines.join("\n");
    const result = await run(Command.insert);
    assert.deepEqual(result.jump, { line: buy + 1, column: 4 });
    assert.equal(s.romModified(), false);
    assert.deepEqual(Buffer.from(s.romBytes()), read(demoRom));
    assert.equal(page.log.at(-2), "       Changes from this file were undone.");
    assert.match(page.log.at(-1), new RegExp(`^\\(text view\\):${buy + 1}:4: error: no table entry`));
  });

  test("Insert TEXT data to ROM inserts the picked files in order; a failing one says where", async () => {
    const { run, session, page, s } = await loadedSession();
    await run(Command.decodeFilled);
    const good = translateDemoScript(page.view, "\n").split("\n").join("\r\n");
    const bad = ".START-TEXT $2C010\r\n.END-TEXT $30010\r\nstray\r\n";
    session.session.chooseFiles([
      session.keep("good.txt", Buffer.from(good, "latin1")),
      session.keep("bad.txt", Buffer.from(bad, "latin1")),
    ]);
    const result = await run(Command.insertFiles);
    const inserting = page.log.filter((line) => line.startsWith("Inserting '"));
    assert.deepEqual(inserting, ["Inserting 'good.txt'.", "Inserting 'bad.txt'."]);
    assert.match(page.log.at(-1), /^bad\.txt:3:1: error: /);
    // The failing file is not the view's: the cursor stays.
    assert.equal(result.jump, null);
    // The good file stays inserted.
    assert.equal(s.romModified(), true);
  });

  // The room meter and the marks are the trial insertion's: what it would
  // refuse is marked and counted before anything is inserted.
  for (const { what, script, room, marks } of [
    {
      what: "a region read as an offset in the header",
      script: ".START-TEXT = 2F07D\n.END-TEXT = $2FC50\n.TEXT\nAB\n.ENDT\n",
      room: "Room: 195658 of 195661 bytes left, 1 error, 1 warning",
      marks: [
        { line: 3, column: 1, severity: "warning" },
        { line: 3, column: 1, severity: "error" },
      ],
    },
    {
      what: "a pointer list in the header",
      script: ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.PTRLIST = $0005\n.POINTER _Label_A\n_Label_A:\n.TEXT\nAB\n.ENDT\n",
      room: "Room: 3023 of 3026 bytes left, 1 error",
      marks: [{ line: 4, column: 1, severity: "error" }],
    },
    { what: "a script without a .TEXT block", script: "; a comment\n", room: "Room: the view holds no script, 1 warning", marks: [] },
    // The trial goes on past its first error: a character the table lacks
    // does not hide a later string of 300 bytes, nor that string the
    // overflow of the region after it, told on the string that grew past
    // the room (the demo's first, which held far fewer bytes).
    {
      what: "a string too long after a character the table lacks",
      script: `.START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nA\u00a7\n.ENDT\n.TEXT\n${"A".repeat(100)}\n${"A".repeat(100)}\n${"A".repeat(100)}\n.ENDT\n`,
      room: "Room: 2722 of 3026 bytes left (counting 1 byte the table lacks as it stands), 2 errors",
      marks: [
        { line: 4, column: 2, severity: "error" },
        { line: 9, column: 56, severity: "error" },
      ],
    },
    {
      what: "the region's overflow after a string too long",
      script: `.START-TEXT = $2F07D\n.END-TEXT = $2F1BE\n.TEXT\n${"A".repeat(150)}\n${"A".repeat(150)}\n.ENDT\n.TEXT\n${"B".repeat(100)}\n.ENDT\n`,
      room: "Room: 82 bytes over, 2 errors",
      marks: [
        { line: 3, column: 1, severity: "error" },
        { line: 5, column: 106, severity: "error" },
      ],
    },
  ]) {
    test(`the trial marks and counts ${what}`, async () => {
      const { s } = await loadedSession();
      const analysis = s.analyze(script);
      assert.equal(logLineText(analysis.room), room);
      assert.deepEqual(
        analysis.marks.map(({ line, column, severity }) => ({ line, column, severity })),
        marks,
      );
    });
  }

  // With a UTF-8 table a mark says the column as the Log and the companion
  // count it (bytes), and the editor puts it on its character.
  test("a mark's column is the companion's; the editor's column places it", async () => {
    const { open, run, page, s } = await loadedSession();
    await open(Command.openTable, "utf8.tbl", Buffer.concat([read(demoTable), Buffer.from("\n7F=\u00e9\n")]));
    assert.equal(s.encoding(), "utf-8");
    await run(Command.decodeFilled);
    const lines = page.view.split("\n");
    const buy = lines.indexOf("Buy");
    lines[buy] = "\u00e9\u00e9\u00e9\u201d";
    const text = lines.join("\n");
    const [mark] = s.analyze(text).marks.filter((m) => m.severity === "error");
    assert.deepEqual([mark.line, mark.column, mark.editorColumn], [buy + 1, 7, 4]);
    assert.match(logLineText(mark.message), /^no table entry for the character '\u201d' \(bytes E2 80 9D\)/);
    assert.match(logLineText(s.analyze(text).failure), new RegExp(`^\\(text view\\):${buy + 1}:7: error: `));
    const dir = tempDir();
    writeFileSync(path.join(dir, "utf8.tbl"), Buffer.concat([read(demoTable), Buffer.from("\n7F=\u00e9\n")]));
    writeFileSync(path.join(dir, "script.txt"), Buffer.from(lines.join("\r\n"), "utf8"));
    const cli = runCli(["insert", demoRom, path.join(dir, "utf8.tbl"), path.join(dir, "script.txt"), "--dry-run"]);
    assert.match(cli.stderr, new RegExp(`script\\.txt:${buy + 1}:7: error: `));
  });

  test("a text line outside a block is marked", async () => {
    const { s } = await loadedSession();
    const marks = s.analyze(".START-TEXT $2C010\n.END-TEXT $30010\nstray\n").marks;
    assert.deepEqual(
      marks.map(({ line, column, severity }) => ({ line, column, severity })),
      [{ line: 3, column: 1, severity: "error" }],
    );
  });
});

describe("questions before losing work", () => {
  // Picking an image over an inserted translation (the load-over-changes
  // question): Yes hands the changed image to the browser's save first, and
  // the image is called saved, and replaced, only once that save says so;
  // a save cancelled or refused keeps it, changed.
  for (const { answer, save, loads, saved } of [
    { answer: "yes", save: "saved", loads: true, saved: true },
    { answer: "yes", save: "handed", loads: true, saved: false },
    { answer: "yes", save: "cancelled", loads: false, saved: false },
    { answer: "yes", save: "failed", loads: false, saved: false },
    { answer: "no", loads: true, saved: false },
    { answer: "cancel", loads: false, saved: false },
  ]) {
    test(`opening an image over changes, answered ${answer}${save ? `, the save ${save}` : ""}`, async () => {
      const { open, page, s } = await translatedSession();
      const changed = Buffer.from(s.romBytes());
      page.answers.push(answer);
      if (save) page.saveOutcomes.push(save);
      const result = await open(Command.openRom, "other.nes", read(demoRom));
      assert.deepEqual(page.asked, [[ROM_QUESTION, "Save modified ROM data...", true]]);
      assert.equal(s.romName(), loads ? "other.nes" : "demo.nes");
      assert.equal(s.romModified(), !loads);
      if (!loads) assert.deepEqual(Buffer.from(s.romBytes()), changed);
      assert.deepEqual(
        page.saves.map((d) => [d.kind, d.name, d.bytes]),
        save ? [["image", "demo.nes", changed]] : [],
      );
      assert.deepEqual(result.downloads, []);
      assert.equal(page.log.includes("ROM data was saved to 'demo.nes'."), saved, page.log.join("\n"));
      assert.ok(saved || !page.log.some((line) => line.startsWith("ROM data was saved")), page.log.join("\n"));
      if (loads) assert.deepEqual(Buffer.from(s.ipsPatch()), Buffer.from("PATCHEOF", "latin1"));
    });
  }

  test("the image picked again under its own name loads after Yes, its changes saved first", async () => {
    const { open, page, s } = await translatedSession();
    const changed = Buffer.from(s.romBytes());
    page.answers.push("yes");
    await open(Command.openRom, "demo.nes", read(demoRom));
    assert.deepEqual(page.saves.map((d) => d.bytes), [changed]);
    assert.equal(s.romModified(), false);
    assert.deepEqual(Buffer.from(s.romBytes()), read(demoRom));
  });

  // Replacing typed text (Decode Text, Open TEXT file) asks first; Yes
  // hands the text to the browser's save, and the text is called saved only
  // once that save says so; Cancel, or a save cancelled or refused, keeps
  // it.
  for (const { command, what } of [
    { command: Command.decode, what: "Decode Text" },
    { command: Command.openText, what: "Open TEXT file" },
  ]) {
    for (const { answer, save, replaced, saved } of [
      { answer: "yes", save: "saved", replaced: true, saved: true },
      { answer: "yes", save: "handed", replaced: true, saved: false },
      { answer: "yes", save: "cancelled", replaced: false, saved: false },
      { answer: "yes", save: "failed", replaced: false, saved: false },
      { answer: "no", replaced: true, saved: false },
      { answer: "cancel", replaced: false, saved: false },
    ]) {
      test(`${what} over typed text, answered ${answer}${save ? `, the save ${save}` : ""}`, async () => {
        const { run, session, page, s } = await loadedSession();
        page.view = "my own \u00e9dit\n";
        s.setTextModified();
        page.answers.push(answer);
        if (save) page.saveOutcomes.push(save);
        const file = command === Command.openText ? session.keep("other.txt", Buffer.from("x\r\n")) : -1;
        const result = await run(command, file);
        assert.deepEqual(page.asked, [[TEXT_QUESTION, "Save modified TEXT data...", true]]);
        assert.equal(result.text !== null, replaced);
        assert.deepEqual(
          page.saves.map((d) => [d.kind, d.name, d.bytes]),
          save ? [["script", "demo.txt", Buffer.from("my own \u00e9dit\r\n", "latin1")]] : [],
        );
        assert.equal(page.log.includes("Success: TEXT data saved to 'demo.txt'."), saved, page.log.join("\n"));
        assert.ok(saved || !page.log.some((line) => line.includes("TEXT data saved")), page.log.join("\n"));
        assert.equal(s.textModified(), !replaced);
      });
    }
  }
});

describe("script files", () => {
  // Every byte from 0x80 to 0xFF, and a few below, in lines ending CR LF.
  const highBytes = () => {
    const bytes = [];
    for (let b = 0x80; b <= 0xff; ++b) {
      bytes.push(b);
      if (b % 16 === 15) bytes.push(0x0d, 0x0a);
    }
    return Buffer.from([0x41, 0x09, 0x0d, 0x0a, ...bytes]);
  };

  // Only Decode Text leaves the view without its file; the commands that show
  // the file's text again keep it, and a failed insertion of it goes there.
  for (const { route, run: again } of [
    { route: "opening the same file again", run: (open, bytes) => open(Command.openText, "day1.txt", bytes) },
    {
      route: "a UTF-8 table that shows the text anew",
      run: (open) => open(Command.openTable, "utf8.tbl", Buffer.concat([read(demoTable), Buffer.from("\n7F=\u00e9\n")])),
    },
  ]) {
    test(`the view keeps its file after ${route}`, async () => {
      const { open, run, page, s } = await loadedSession();
      await run(Command.decodeFilled);
      const lines = page.view.split("\n");
      const buy = lines.indexOf("Buy");
      lines[buy] = "Buy\u00a7";
      const bytes = Buffer.from(lines.join("\r\n"), "latin1");
      await open(Command.openText, "day1.txt", bytes);
      assert.equal(s.textName(), "day1.txt");
      await again(open, bytes);
      assert.equal(s.textName(), "day1.txt");
      const result = await run(Command.insert);
      assert.ok(page.log.includes("Inserting 'day1.txt'."), page.log.join("\n"));
      assert.deepEqual(result.jump, { line: buy + 1, column: 4 });
      assert.match(logLineText(s.analyze(page.view).failure), new RegExp(`^day1\\.txt:${buy + 1}:`));
      await run(Command.decode);
      assert.equal(s.textName(), "", "the decoded script is no file's");
    });
  }

  // As in the window: the view's text is its file's while unchanged; once
  // edited it is the view's own, "(text view)", in the Log and the failure.
  test("edited text is inserted as the view's, not as the file it was saved to", async () => {
    const { run, page, s } = await loadedSession();
    await run(Command.decodeFilled);
    page.view = translateDemoScript(page.view, "\n");
    s.setTextModified();
    await run(Command.saveText);
    assert.equal(s.textName(), "demo.txt");
    await run(Command.insert);
    assert.ok(page.log.includes("Inserting 'demo.txt'."), page.log.join("\n"));
    const lines = page.view.split("\n");
    lines[lines.indexOf("Kaufen")] = "Kaufen\u00a7";
    page.view = lines.join("\n");
    s.setTextModified();
    assert.match(logLineText(s.analyze(page.view).failure), /^\(text view\):\d+:7: error: /);
    page.log.length = 0;
    await run(Command.insert);
    assert.equal(page.log[0], "Inserting '(text view)'.");
    assert.match(page.log.at(-1), /^\(text view\):\d+:7: error: /);
  });

  test("Open TEXT file, then Save TEXT DATA to a file, gives back every byte, named as picked", async () => {
    const { open, run, page, s } = await loadedSession();
    const bytes = highBytes();
    await open(Command.openText, "my script.txt", bytes);
    assert.equal(page.log.at(-1), "Success: TEXT data loaded from 'my script.txt'.");
    assert.equal(s.textName(), "my script.txt");
    const result = await run(Command.saveText);
    assert.deepEqual(result.downloads.map((d) => [d.name, Buffer.from(d.bytes)]), [["my script.txt", bytes]]);
    assert.equal(page.log.at(-1), "Success: TEXT data saved to 'my script.txt'.");
  });

  test("Save TEXT DATA to a file of typed text is named after the image", async () => {
    const { run, page, s } = await loadedSession();
    page.view = Array.from({ length: 128 }, (_, i) => String.fromCharCode(0x80 + i)).join("") + "\nend";
    s.setTextModified();
    const result = await run(Command.saveText);
    const expected = Buffer.concat([Buffer.from(Array.from({ length: 128 }, (_, i) => 0x80 + i)), Buffer.from("\r\nend")]);
    assert.deepEqual(result.downloads.map((d) => [d.name, Buffer.from(d.bytes)]), [["demo.txt", expected]]);
    assert.equal(s.textModified(), false);
  });

  test("a character that is not a single byte is not saved", async () => {
    const { run, page } = await loadedSession();
    page.view = "\u20ac";
    const result = await run(Command.saveText);
    assert.deepEqual(result.downloads, []);
    assert.equal(
      page.log.at(-1),
      "Error: TEXT data holds a character that is not a single byte. Line 1, column 1: '\u20ac' (U+20AC); 1 such character in all.",
    );
  });

  test("a dropped script opens as a script, and the table stays", async () => {
    const { open, page, s } = await loadedSession();
    const result = await open(Command.openDropped, "script.txt", Buffer.from(".PTRLIST $1\r\n"));
    assert.equal(result.text, ".PTRLIST $1\r\n");
    assert.equal(page.view, ".PTRLIST $1\n");
    assert.equal(page.log.at(-1), "Success: TEXT data loaded from 'script.txt'.");
    assert.equal(s.tableName(), "demo.tbl");
  });

  test("a dropped file is sorted by its bytes; a picture goes into the editor only after Yes", async () => {
    const { open, page, s } = await loadedSession();
    const picture = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");
    const question =
      "'shot.png' holds NUL bytes: it is a binary file, not a script. Open it in the text view anyway?";
    page.view = "typed";
    page.answers.push("no");
    const declined = await open(Command.openDropped, "shot.png", picture);
    assert.deepEqual(page.asked, [[question, "Open dropped file...", false]]);
    assert.equal(declined.text, null);
    assert.equal(page.view, "typed");
    await open(Command.openDropped, "names.txt", Buffer.from("41=A\r\n42=B\r\n"));
    assert.equal(s.tableName(), "names.txt");
    await open(Command.openDropped, "game.bin", read(demoRom));
    assert.equal(s.romName(), "game.bin");
    assert.equal(page.asked.length, 1, "only the picture asks");
  });

  // A question names a file as the user knows it, whatever its letters.
  test("a question shows a name beyond ASCII as it is", async () => {
    const { open, page } = await loadedSession();
    page.answers.push("no");
    await open(Command.openDropped, "s\u00e9verine.bin", Buffer.from([0x41, 0x00, 0x42]));
    assert.equal(page.asked.length, 1);
    assert.match(page.asked[0][0], /^'s\u00e9verine\.bin' holds NUL bytes/);
  });

  test("a refused table leaves the table in use, and its name", async () => {
    const { open, s } = await loadedSession();
    await open(Command.openTable, "wide.tbl", Buffer.from([0xff, 0xfe, 0x41, 0x00]));
    assert.equal(s.tableName(), "demo.tbl");
  });
});

describe("encodings", () => {
  test("a UTF-8 table turns the view to UTF-8, where its letters insert", async () => {
    const { open, run, page, s } = await loadedSession();
    const table = Buffer.concat([read(demoTable), Buffer.from("\r\nE0=\u00fc\r\nE1=\u00df\r\n", "utf8")]);
    await open(Command.openTable, "umlaut.tbl", table);
    assert.equal(s.encoding(), "utf-8");
    await run(Command.decodeFilled);
    // The translation makes room; one word of it in the table's letters.
    const lines = translateDemoScript(page.view, "\n").split("\n");
    lines[lines.indexOf("Kaufen")] = "Gr\u00fc\u00dfe";
    page.view = lines.join("\n");
    assert.deepEqual(marksOf(s.analyze(page.view)), [DEMO_EMPTIED_WARNING]);
    await run(Command.insert);
    assert.equal(page.log.at(-1), "-------------------- Process completed --------------------");
    // Saved as the view shows it: UTF-8.
    const result = await run(Command.saveText);
    assert.match(Buffer.from(result.downloads[0].bytes).toString("utf8"), /\r\nGr\u00fc\u00dfe\r\n/);
  });

  test("switching the encoding shows the same bytes the other way", async () => {
    const { s, page } = await loadedSession();
    page.view = "Gr\u00c3\u00bc\u00c3\u009fe";
    assert.equal(s.setEncoding("utf-8"), "Gr\u00fc\u00dfe");
    assert.equal(s.encoding(), "utf-8");
  });
});

describe("encodings refused", () => {
  // As in the window: text whose bytes are not known (a character one byte
  // cannot hold) is shown in no other encoding, whether the menu or a table
  // asks for it; the editor's text stays as it is.
  test("a switch the text cannot take is refused and says so", async () => {
    const { open, s, page } = await loadedSession();
    page.view = "\u00e4 and \u20ac";
    const refused =
      "Error: The text holds a character that one byte per character cannot save; the text encoding was not switched.";
    assert.equal(s.setEncoding("utf-8"), null);
    assert.equal(s.encoding(), "latin-1");
    assert.equal(page.log.at(-1), refused);
    const result = await open(Command.openTable, "utf8.tbl", Buffer.from("41=\u00c4\n", "utf8"));
    assert.equal(result.text, null);
    assert.equal(s.encoding(), "latin-1");
    assert.equal(page.log.at(-1), refused);
    page.view = "\u00c3\u00a4 and more";
    assert.equal(s.setEncoding("utf-8"), "\u00e4 and more");
  });
});

describe("work kept in the browser", () => {
  test("the stored work restores the image as loaded and as changed, the table and the text's state", async () => {
    const { s, page } = await translatedSession();
    // As the page keeps it: with the image's bytes, and the editor's text.
    const work = { ...s.stored(true), viewText: page.view };
    const other = await newSession();
    other.s.restore(work);
    assert.deepEqual(Buffer.from(other.s.romBytes()), Buffer.from(s.romBytes()));
    assert.deepEqual(Buffer.from(other.s.ipsPatch()), Buffer.from(s.ipsPatch()));
    assert.equal(other.s.romModified(), true);
    assert.equal(other.s.romName(), "demo.nes");
    assert.equal(other.s.tableName(), "demo.tbl");
    assert.equal(other.s.textModified(), s.textModified());
    assert.ok(page.view.length > 0);
    assert.deepEqual(other.page.log, [
      "Restored from this browser's storage: 'demo.nes' (changed), table 'demo.tbl', the text view" +
        (s.textModified() ? " (changed)." : "."),
    ]);
    // The restored image is protected as the loaded one was.
    other.page.answers.push("cancel");
    await other.open(Command.openRom, "x.nes", read(demoRom));
    assert.equal(other.page.asked.length, 1);
    assert.ok(page.log.length > 0);
  });
});
