// The page's translation projects, image information, Apply patch, the
// checksums file beside each patch, the glossary and the strings' notes,
// under Node: the module's routines compared with the companion
// (h4text-cli build, progress, info, apply, export) on the demo kit.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { before, describe, test } from "node:test";
import { Command, logLineText, PageSession } from "../src/session.js";
import { cliOutput, demoRom, demoTable, read, runCli, tempDir, translateDemoScript } from "./support.mjs";

const createH4Text = createRequire(import.meta.url)(process.env.H4_NODE_MODULE);
process.setMaxListeners(64);
const editorText = (text) => text.replace(/\r\n/g, "\n");
const latin1 = (bytes) => Buffer.from(bytes).toString("latin1");

// The demo kit as a project: the original, its table, the translated
// script, a glossary, and the project file naming them, in one folder the
// companion runs in.
const HARBOUR = "The harbour gate opens at dawn.";
const GLOSSARY = "term,translation,note\nHarbour,Hafen,the town\nSell,Verkaufen,\n";
let kit;

function projectText({ sha1 = null, glossary = true } = {}) {
  let text = readFileSync(new URL("../../examples/demo.h4project", import.meta.url), "latin1");
  if (sha1 !== null) text = text.replace(/^base-sha1 = .*$/m, `base-sha1 = ${sha1}`);
  if (glossary) text += "glossary = glossary.csv\n";
  return text;
}

before(() => {
  const dir = tempDir();
  const file = (name) => path.join(dir, name);
  writeFileSync(file("demo.nes"), read(demoRom));
  writeFileSync(file("demo.tbl"), read(demoTable));
  const filled = latin1(cliOutput(["decode", demoRom, demoTable, "--filled"]));
  // Translated as the README does, and the harbour line too, without the
  // glossary's "Hafen".
  const script = translateDemoScript(filled, "\r\n")
    .split("\r\n")
    .map((line) => (line === HARBOUR ? "Das Tor geht bei Tag auf." : line))
    .join("\r\n");
  writeFileSync(file("demo-de.txt"), Buffer.from(script, "latin1"));
  writeFileSync(file("glossary.csv"), GLOSSARY);
  writeFileSync(file("demo.h4project"), projectText());
  kit = { dir, file, script };
});

// A session on a module of its own, whose Log, questions and editor are
// the test's; questions take their answers from page.answers, in order.
async function newSession() {
  const module = await createH4Text();
  const page = { log: [], asked: [], answers: [], view: "" };
  const session = new PageSession(module, {
    log: (line) => page.log.push(logLineText(line)),
    ask: async (text, caption) => {
      page.asked.push([logLineText(text), logLineText(caption)]);
      assert.ok(page.answers.length > 0, `no answer for "${logLineText(text)}"`);
      return page.answers.shift();
    },
    alert: () => {},
    readView: () => page.view,
  });
  const run = async (command, file) => {
    const result = await session.run(command, file);
    if (result.text !== null) page.view = editorText(result.text);
    return result;
  };
  const handle = session.session.handle();
  const s = session.session;
  return {
    module,
    session,
    s,
    page,
    run,
    open: (command, name, bytes) => run(command, session.keep(name, bytes)),
    // A project file opened with the files `names` of the kit (or given
    // as [name, bytes]), as project.js opens them.
    openProject: async (names, project = projectText()) => {
      const kept = names.map((name) =>
        Array.isArray(name) ? session.keep(name[0], name[1]) : session.keep(name, read(kit.file(name))),
      );
      s.chooseFiles(kept);
      return run(Command.openProject, session.keep("demo.h4project", Buffer.from(project, "latin1")));
    },
    information: () => {
      const text = module.imageInformation(handle);
      return text === null ? null : logLineText(text);
    },
    checksums: (kind, name) => module.patchChecksums(handle, kind, name),
    // As the editor takes it, its lines split at CR LF or LF.
    withNotes: (text, number, notes) => {
      const noted = module.withNotes(handle, text, number, notes);
      return noted === null ? null : editorText(noted);
    },
  };
}

const ALL = ["demo.nes", "demo.tbl", "demo-de.txt", "glossary.csv"];
// The companion's lines name full paths; the page's, the files' names.
const named = (text) => text.split(`${kit.dir}/`).join("");
const cliLines = (stderr) => named(stderr).split("\n").filter((line) => line !== "");

describe("a project in the page", () => {
  test("opens the original with its files, the script in the editor, and names the output", async () => {
    const { s, page, openProject, module } = await newSession();
    await openProject(ALL);
    assert.deepEqual(page.log, [
      "'demo.nes' loaded successfully!",
      "-------------------- Process completed --------------------",
      "Table file 'demo.tbl' loaded successfully!",
      "Project 'demo.h4project' opened: the translation goes to 'demo-de.nes'.",
      "Success: TEXT data loaded from 'demo-de.txt'.",
    ]);
    assert.equal(page.view, editorText(kit.script));
    assert.equal(s.textName(), "demo-de.txt");
    // Every download of the image goes by the output's name.
    assert.equal(s.romName(), "demo-de.nes");
    assert.equal(s.ipsPatchName(), "demo-de.ips");
    assert.equal(module.projectName(s.handle()), "demo.h4project");
  });

  test("counts progress and makes patches from the original on any day, as build does", async () => {
    const dir = tempDir();
    const out = (name) => path.join(dir, name);
    cliOutput(["build", kit.file("demo.h4project"), "--ips", out("day.ips"), "--bps", out("day.bps")]);
    const built = read(kit.file("demo-de.nes"));
    const progress = cliOutput(["progress", kit.file("demo.h4project")]).toString().trim();
    assert.match(progress, /^Translated: [1-9]\d* of \d+ strings$/);

    // Day 1: the original opened, the script inserted.
    const day1 = await newSession();
    await day1.openProject(ALL);
    day1.s.setTextModified();
    await day1.run(Command.insert);
    assert.deepEqual(Buffer.from(day1.s.romBytes()), built);
    assert.equal(logLineText(day1.s.analyze(day1.page.view).progress), progress);
    const saved = await day1.run(Command.saveRom);
    assert.deepEqual(saved.downloads.map((d) => d.name), ["demo-de.nes"]);
    assert.deepEqual(Buffer.from(saved.downloads[0].bytes), built);

    // Day 2: the translated image given back with the project opens in
    // place of the original; the count and the patches still count from
    // the original.
    const day2 = await newSession();
    await day2.openProject([...ALL, ["demo-de.nes", built]]);
    assert.deepEqual(Buffer.from(day2.s.romBytes()), built);
    assert.equal(day2.s.romModified(), false);
    assert.equal(logLineText(day2.s.analyze(day2.page.view).progress), progress);
    for (const session of [day1, day2]) {
      assert.deepEqual(Buffer.from(session.s.ipsPatch()), read(out("day.ips")));
      assert.deepEqual(Buffer.from(session.s.bpsPatch()), read(out("day.bps")));
    }
    // The decoded script's comments give the original's text.
    await day2.run(Command.decode);
    assert.ok(day2.page.view.includes(`; ${HARBOUR}\n`));
  });

  test("the Log names the files the project names that were not given", async () => {
    const cases = [
      {
        given: ["demo.tbl", "demo-de.txt", "glossary.csv"],
        lines: [
          "Error: The project 'demo.h4project' names 'demo.nes' (base), which was not given with it.",
          "       Open or drop the project file together with the files it names.",
        ],
        opened: false,
      },
      {
        given: ["demo.nes"],
        lines: [
          "Warning: The project 'demo.h4project' names 'demo.tbl' (table), which was not given with it.",
          "Warning: The project 'demo.h4project' names 'demo-de.txt' (script), which was not given with it.",
          "Warning: The project 'demo.h4project' names 'glossary.csv' (glossary), which was not given with it.",
        ],
        opened: true,
      },
    ];
    for (const c of cases) {
      const { s, page, openProject } = await newSession();
      await openProject(c.given);
      assert.deepEqual(page.log.slice(0, c.lines.length), c.lines, c.given.join(", "));
      assert.equal(s.romLoaded(), c.opened, c.given.join(", "));
      assert.equal(page.log.includes("Project 'demo.h4project' opened: the translation goes to 'demo-de.nes'."), c.opened);
    }
  });

  test("an original that is not the base-sha1's gives the core's Warning line", async () => {
    const wrong = "0".repeat(40);
    const project = path.join(kit.dir, "wrong.h4project");
    writeFileSync(project, projectText({ sha1: wrong }));
    const cli = cliLines(runCli(["progress", project]).stderr).filter((line) => line.startsWith("Warning: "));
    assert.equal(cli.length, 1);
    assert.ok(cli[0].includes(wrong));
    const { page, openProject } = await newSession();
    await openProject(ALL, projectText({ sha1: wrong }));
    assert.deepEqual(page.log.filter((line) => line.startsWith("Warning: ")), cli);
    // The right one gives none.
    const right = await newSession();
    await right.openProject(ALL);
    assert.deepEqual(right.page.log.filter((line) => line.startsWith("Warning: ")), []);
  });

  test("over unsaved work it asks the window's questions first, and a profile opens", async () => {
    const { s, page, run, open, openProject } = await newSession();
    await open(Command.openRom, "demo.nes", read(demoRom));
    await open(Command.openTable, "demo.tbl", read(demoTable));
    await run(Command.decodeFilled);
    page.view = translateDemoScript(page.view, "\n");
    s.setTextModified();
    await run(Command.insert);
    assert.equal(s.romModified(), true);
    const profile = readFileSync(new URL("../../examples/demo.h4preview", import.meta.url));
    page.answers.push("no", "no");
    await openProject([...ALL, ["demo.h4preview", profile]], `${projectText()}profile = demo.h4preview\n`);
    assert.deepEqual(page.asked.map(([text]) => text), [
      "ROM data modified. Save data back to the ROM file?",
      "TEXT data modified. Save it to a file?",
    ]);
    assert.equal(s.romName(), "demo-de.nes");
    assert.equal(s.romModified(), false);
    assert.equal(page.view, editorText(kit.script));
    assert.equal(s.hasProfile(), true);
    assert.ok(page.log.includes("Preview profile 'demo.h4preview' loaded successfully!"), page.log.join("\n"));

    // Cancel at the image's question keeps the image, its changes and no project.
    const kept = await newSession();
    await kept.open(Command.openRom, "demo.nes", read(demoRom));
    await kept.open(Command.openTable, "demo.tbl", read(demoTable));
    await kept.run(Command.decodeFilled);
    kept.page.view = translateDemoScript(kept.page.view, "\n");
    kept.s.setTextModified();
    await kept.run(Command.insert);
    kept.page.answers.push("cancel");
    await kept.openProject(ALL);
    assert.equal(kept.s.romName(), "demo.nes");
    assert.equal(kept.s.romModified(), true);
    assert.equal(kept.module.projectName(kept.s.handle()), "");
  });

  test("a project file with faults opens nothing and names its lines", async () => {
    const { s, page, openProject } = await newSession();
    await openProject(ALL, "base = demo.nes\nbase-sha1 = 12\n");
    assert.equal(s.romLoaded(), false);
    assert.ok(page.log.length > 0);
    assert.ok(page.log.every((line) => line.startsWith("Error: demo.h4project:")), page.log.join("\n"));
  });
});

describe("image information", () => {
  test("gives the companion's figures, and with a project the original's after them", async () => {
    const { open, information, page } = await newSession();
    assert.equal(information(), null);
    assert.deepEqual(page.log, ["Error: No ROM file loaded!"]);
    await open(Command.openRom, "demo.nes", read(demoRom));
    assert.equal(information(), named(cliOutput(["info", kit.file("demo.nes")]).toString()));

    const built = path.join(tempDir(), "demo-de.nes");
    cliOutput(["insert", demoRom, demoTable, kit.file("demo-de.txt"), "-o", built]);
    const project = await newSession();
    await project.openProject([...ALL, ["demo-de.nes", read(built)]]);
    const info = (file) => cliOutput(["info", file]).toString().split(path.dirname(file) + "/").join("");
    assert.equal(project.information(), `${info(built)}\nThe project's original:\n${info(kit.file("demo.nes"))}`);
  });
});

describe("Apply patch", () => {
  // Patches from the companion and made by hand, each applied by the page
  // and by `h4text-cli apply` to the same image.
  function patches() {
    const dir = tempDir();
    const file = (name) => path.join(dir, name);
    cliOutput(["insert", demoRom, demoTable, kit.file("demo-de.txt"), "--ips", file("text.ips")]);
    cliOutput(["insert", demoRom, demoTable, kit.file("demo-de.txt"), "--bps", file("text.bps")]);
    writeFileSync(file("past.ips"), Buffer.from("PATCH\x7f\xff\xff\x00\x01AEOF", "latin1"));
    writeFileSync(file("header.ips"), Buffer.from("PATCH\x00\x00\x04\x00\x01\x08EOF", "latin1"));
    return { dir, file };
  }

  test("applies IPS and BPS as the companion does, or refuses with its lines", async () => {
    const { dir, file } = patches();
    const cases = [
      { patch: "text.ips", applied: true },
      { patch: "text.bps", applied: true },
      { patch: "past.ips", applied: false },
      // Made for the original: refused once the image is not.
      { patch: "text.bps", twice: true, applied: false },
    ];
    for (const c of cases) {
      const { s, page, open, run, session } = await newSession();
      await open(Command.openRom, "demo.nes", read(demoRom));
      const apply = () => run(Command.applyPatch, session.keep(c.patch, read(file(c.patch))));
      const cliImage = c.twice ? file("once.nes") : demoRom;
      if (c.twice) {
        cliOutput(["apply", demoRom, file(c.patch), "-o", cliImage]);
        await apply();
      }
      const before = Buffer.from(s.romBytes());
      const logged = page.log.length;
      await apply();
      const cli = runCli(["apply", cliImage, file(c.patch), "-o", file("out.nes")]);
      assert.equal(cli.status === 0, c.applied, `${c.patch}: ${cli.stderr}`);
      const cliLog = cliLines(cli.stderr.split(`${dir}/`).join(""));
      // The companion's lines after its load, up to its save.
      const expected = cliLog.slice(2).filter((line) => !line.startsWith("ROM data was saved"));
      assert.deepEqual(page.log.slice(logged), expected, c.patch);
      if (c.applied) {
        assert.deepEqual(Buffer.from(s.romBytes()), read(file("out.nes")), c.patch);
        assert.equal(s.romModified(), true);
      } else {
        assert.deepEqual(Buffer.from(s.romBytes()), before, c.patch);
      }
    }
  });

  test("a patch that changes the header asks first, naming it", async () => {
    const { file } = patches();
    for (const answer of ["no", "yes", "cancel"]) {
      const { s, page, open, run, session } = await newSession();
      await open(Command.openRom, "demo.nes", read(demoRom));
      page.answers.push(answer);
      await run(Command.applyPatch, session.keep("header.ips", read(file("header.ips"))));
      assert.equal(page.asked.length, 1);
      assert.ok(page.asked[0][0].includes("'header.ips'"), page.asked[0][0]);
      assert.equal(page.asked[0][1], "Apply patch...");
      if (answer === "yes") {
        cliOutput(["apply", demoRom, file("header.ips"), "-o", file("header.nes"), "--header"]);
        assert.deepEqual(Buffer.from(s.romBytes()), read(file("header.nes")));
        assert.equal(s.romModified(), true);
      } else {
        assert.deepEqual(Buffer.from(s.romBytes()), read(demoRom), answer);
        assert.equal(page.log.at(-1), "The patch 'header.ips' was not applied; nothing was changed.");
        assert.equal(s.romModified(), false);
      }
    }
  });
});

describe("the checksums beside a patch", () => {
  test("are the file the companion writes beside the same patch", async () => {
    const dir = tempDir();
    const cases = [
      { name: "without a project", project: false, kind: "ips", patch: "demo.ips" },
      { name: "without a project", project: false, kind: "bps", patch: "demo.bps" },
      { name: "with a project", project: true, kind: "ips", patch: "demo-de.ips" },
      { name: "with a project", project: true, kind: "bps", patch: "demo-de.bps" },
    ];
    for (const c of cases) {
      const opened = await newSession();
      const patch = path.join(dir, c.patch);
      if (c.project) {
        await opened.openProject(ALL);
        cliOutput(["build", kit.file("demo.h4project"), `--${c.kind}`, patch]);
      } else {
        await opened.open(Command.openRom, "demo.nes", read(demoRom));
        await opened.open(Command.openTable, "demo.tbl", read(demoTable));
        await opened.open(Command.openText, "demo-de.txt", read(kit.file("demo-de.txt")));
        cliOutput(["insert", kit.file("demo.nes"), demoTable, kit.file("demo-de.txt"), `--${c.kind}`, patch]);
      }
      opened.s.setTextModified();
      await opened.run(Command.insert);
      const checksums = opened.checksums(c.kind, c.patch);
      assert.equal(checksums.name, `${c.patch}.sha1`, c.name);
      assert.equal(logLineText(checksums.bytes), read(`${patch}.sha1`).toString(), `${c.name}, ${c.kind}`);
    }
  });

  test("without a patch there are none, and the Log says why", async () => {
    const { checksums, page } = await newSession();
    assert.equal(checksums("ips", "demo.ips"), null);
    assert.deepEqual(page.log, ["Error: No ROM file loaded!"]);
  });
});

describe("the glossary and the notes", () => {
  test("a project's glossary marks the strings the companion's build warns of", async () => {
    const report = runCli(["build", kit.file("demo.h4project"), "--dry-run"]);
    const warnings = named(report.stderr + report.stdout.toString())
      .split("\n")
      .filter((line) => line.includes(": warning: the glossary gives"));
    assert.equal(warnings.length, 1, report.stderr);
    const { s, page, openProject } = await newSession();
    await openProject(ALL);
    const analysis = s.analyze(page.view);
    const marks = analysis.marks
      .map((mark) => ({ ...mark, message: logLineText(mark.message) }))
      .filter((mark) => mark.message.startsWith("the glossary gives"));
    assert.deepEqual(marks.map((m) => `demo-de.txt:${m.line}:${m.column}: warning: ${m.message}`), warnings);
    const flagged = analysis.strings.filter((entry) => entry.status === "glossary");
    assert.deepEqual(flagged.map((entry) => [entry.original, entry.problem]), [[HARBOUR, marks[0].message]]);

    // Without the project, nothing to mark.
    const plain = await newSession();
    await plain.open(Command.openRom, "demo.nes", read(demoRom));
    await plain.open(Command.openTable, "demo.tbl", read(demoTable));
    const without = plain.s.analyze(page.view);
    assert.equal(without.strings.filter((entry) => entry.status === "glossary").length, 0);
    assert.equal(without.marks.filter((m) => logLineText(m.message).startsWith("the glossary")).length, 0);
  });

  test("a note typed for a string is in the script as the companion reads notes", async () => {
    const { s, page, openProject, withNotes } = await newSession();
    await openProject(ALL);
    const harbour = s.analyze(page.view).strings.find((entry) => entry.original === HARBOUR);
    const noted = withNotes(page.view, harbour.number, "Keep it short\nThe gate is the town's");
    assert.notEqual(noted, null);
    assert.ok(noted.includes("; @note: Keep it short\n; @note: The gate is the town's\n"));
    // Nothing else of the script changed.
    const removed = noted.split("\n").filter((line) => !line.startsWith("; @note: "));
    assert.deepEqual(removed, page.view.split("\n"));
    // The companion's export reads the notes back.
    const dir = tempDir();
    writeFileSync(path.join(dir, "noted.txt"), Buffer.from(noted, "latin1"));
    const csv = path.join(dir, "noted.csv");
    cliOutput(["export", demoRom, demoTable, path.join(dir, "noted.txt"), "-o", csv]);
    assert.ok(read(csv).toString().includes(`${harbour.id},`));
    assert.ok(read(csv).toString().includes('"Keep it short\nThe gate is the town\'s"'), read(csv).toString());
    // The list shows them; the same notes again change nothing; none takes
    // them out.
    const again = s.analyze(noted).strings.find((entry) => entry.number === harbour.number);
    assert.equal(again.notes, "Keep it short\nThe gate is the town's");
    assert.equal(withNotes(noted, harbour.number, again.notes), null);
    assert.equal(withNotes(noted, harbour.number, ""), page.view);
  });
});
