// The page: its controls call the module's Session, which runs the program's
// own commands; this file only moves bytes between the page and the module.
import { basicSetup } from "codemirror";
import { EditorView } from "@codemirror/view";
import { bytesToText, logLineText, NOT_A_SINGLE_BYTE, textToBytes } from "./latin1.js";
import { scriptLanguage } from "./script-language.js";

const $ = (id) => document.getElementById(id);

const logPanel = $("log");
function appendLog(line) {
  const row = document.createElement("div");
  row.textContent = line;
  logPanel.append(row);
  logPanel.scrollTop = logPanel.scrollHeight;
}

const editor = new EditorView({
  parent: $("editor"),
  extensions: [
    basicSetup,
    scriptLanguage(),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) scheduleStatus();
    }),
  ],
});

function getScript() {
  return editor.state.doc.toString();
}

function setScript(text) {
  editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: String(text) } });
}

let session = null;

// The room meter and the failure location of the editor's script, from a
// trial insertion that leaves the image alone.
let statusTimer = 0;
function scheduleStatus() {
  clearTimeout(statusTimer);
  statusTimer = setTimeout(updateStatus, 300);
}

function updateStatus() {
  clearTimeout(statusTimer);
  const room = $("room");
  const failure = $("failure");
  const bytes = textToBytes(getScript());
  if (!session || !session.romLoaded() || !session.tableLoaded() || editor.state.doc.length === 0) {
    room.textContent = "Room: open a ROM and a table, then decode";
    failure.textContent = "";
    return;
  }
  if (bytes === null) {
    room.textContent = "Room: -";
    failure.textContent = NOT_A_SINGLE_BYTE;
    return;
  }
  room.textContent = session.roomText(bytes) || "Room: -";
  failure.textContent = logLineText(session.failureLocation(bytes)).replaceAll("\n", " ");
}

function updateControls() {
  const loaded = session !== null && session.romLoaded();
  $("download-rom").disabled = !loaded;
  $("download-ips").disabled = !loaded;
  $("download-bps").disabled = !loaded;
  $("rom-name").textContent = loaded ? session.romName() + (session.romModified() ? " (changed)" : "") : "no ROM";
  updateStatus();
}

async function readFile(file) {
  return new Uint8Array(await file.arrayBuffer());
}

async function openRom(file) {
  session.openRom(file.name, await readFile(file));
  updateControls();
}

// Insert waits here while the table it needs is being picked.
let insertAfterTable = false;

async function openTable(file) {
  const loaded = session.openTable(file.name, await readFile(file));
  $("table-name").textContent = session.tableLoaded() ? file.name : "no table";
  updateControls();
  if (loaded && insertAfterTable) insert();
  insertAfterTable = false;
}

function decode(filled) {
  const bytes = filled ? session.decodeFilled() : session.decode();
  if (bytes !== null) setScript(bytesToText(bytes));
  updateControls();
}

function insert() {
  const bytes = textToBytes(getScript());
  if (bytes === null) {
    appendLog(NOT_A_SINGLE_BYTE);
    return;
  }
  // As in the window, Insert without a table asks for one first.
  if (session.romLoaded() && !session.tableLoaded()) {
    insertAfterTable = true;
    $("table-file").click();
    return;
  }
  session.insertScript(bytes);
  updateControls();
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function baseName(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

function downloadRom() {
  const bytes = session.romBytes();
  if (bytes !== null) download(bytes, session.romName());
}

function downloadIps() {
  if (!session.romLoaded()) return;
  const patch = session.ipsPatch();
  if (patch === null) {
    appendLog("Error: the changes lie beyond what an IPS patch can address.");
    return;
  }
  download(patch, baseName(session.romName()) + ".ips");
}

function downloadBps() {
  if (!session.romLoaded()) return;
  const patch = session.bpsPatch();
  if (patch !== null) download(patch, baseName(session.romName()) + ".bps");
}

// A dropped file: a table by its extension, anything else the ROM.
async function openDropped(files) {
  const list = [...files];
  const isTable = (file) => /\.(tbl|txt)$/i.test(file.name);
  for (const file of list.filter((f) => !isTable(f))) await openRom(file);
  for (const file of list.filter(isTable)) await openTable(file);
}

function wireControls() {
  $("rom-file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (file) await openRom(file);
    event.target.value = "";
  });
  $("table-file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (file) await openTable(file);
    event.target.value = "";
  });
  $("table-file").addEventListener("cancel", () => {
    insertAfterTable = false;
  });
  $("decode").addEventListener("click", () => decode(false));
  $("decode-filled").addEventListener("click", () => decode(true));
  $("insert").addEventListener("click", insert);
  $("download-rom").addEventListener("click", downloadRom);
  $("download-ips").addEventListener("click", downloadIps);
  $("download-bps").addEventListener("click", downloadBps);
  $("clear-log").addEventListener("click", () => logPanel.replaceChildren());

  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) document.body.classList.remove("dragging");
  });
  document.addEventListener("drop", async (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    if (event.dataTransfer?.files?.length) await openDropped(event.dataTransfer.files);
  });
}

const decodeLatin1 = (bytes) => bytesToText(bytes);

async function start() {
  const module = await window.createH4Text();
  session = new module.Session({
    log: (bytes) => appendLog(logLineText(bytes)),
    confirm: (text, caption) => window.confirm(decodeLatin1(caption) + "\n\n" + decodeLatin1(text)),
    alert: (text) => window.alert(decodeLatin1(text)),
  });
  wireControls();
  for (const control of document.querySelectorAll("[data-needs-module]")) control.disabled = false;
  updateControls();
  document.body.dataset.ready = "true";
}

window.h4text = { getScript, setScript, ready: start() };
