// The page's translation projects (a .h4project file opened or dropped
// together with the files it names), Apply patch, Image information and the
// checksums file that goes with every patch downloaded: each the window's
// own command or routine in the module; this file only hands it the files
// and shows what it gives.
import { Command, logLineText } from "./session.js";

const $ = (id) => document.getElementById(id);

export const isProjectFile = (name) => name.toLowerCase().endsWith(".h4project");

// `hooks`: getSession() -> the PageSession (or null before it is loaded),
// run(command, file) -> runs a command as the page runs it, log(line),
// download(bytes, name).
export class ProjectTools {
  constructor(hooks) {
    this.hooks = hooks;
    $("project-files").addEventListener("change", async (event) => {
      const files = [...event.target.files];
      event.target.value = "";
      if (files.length > 0) await this.open(files);
    });
    $("apply-patch").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      event.target.value = "";
      if (file) await this.applyPatch(file);
    });
    $("image-information").addEventListener("click", () => this.showInformation());
    $("identity-close").addEventListener("click", () => {
      $("identity").hidden = true;
    });
  }

  // Opens the first project file of `files` with the rest of them, the
  // files it names; false when `files` holds no project file.
  async open(files) {
    const session = this.hooks.getSession();
    const project = [...files].find((file) => isProjectFile(file.name));
    if (!session || !project) return false;
    const bytes = async (file) => new Uint8Array(await file.arrayBuffer());
    const kept = [];
    for (const file of files) {
      if (file !== project) kept.push(session.keep(file.name, await bytes(file)));
    }
    const file = session.keep(project.name, await bytes(project));
    session.session.chooseFiles(kept.filter((id) => id >= 0));
    if (file >= 0) await this.hooks.run(Command.openProject, file);
    this.showName();
    return true;
  }

  async applyPatch(file) {
    const session = this.hooks.getSession();
    if (!session) return;
    const kept = session.keep(file.name, new Uint8Array(await file.arrayBuffer()));
    if (kept >= 0) await this.hooks.run(Command.applyPatch, kept);
  }

  // The project's name beside its control.
  showName() {
    const session = this.hooks.getSession();
    if (!session) return;
    const name = session.module.projectName(session.session.handle());
    $("project-name").textContent = name || "no project";
  }

  show(caption, text) {
    $("identity-caption").textContent = caption;
    $("identity-text").textContent = text;
    $("identity").hidden = false;
  }

  // Image information, as the window's Help menu shows it.
  showInformation() {
    const session = this.hooks.getSession();
    if (!session || session.busy) return;
    const text = session.module.imageInformation(session.session.handle());
    if (text === null) return;
    this.show("Image information", logLineText(text));
  }

  // The checksums file of the patch just downloaded as `patchName`, as the
  // window writes it beside the patch: downloaded too, and shown.
  offerChecksums(kind, patchName) {
    const session = this.hooks.getSession();
    if (!session) return;
    const checksums = session.module.patchChecksums(session.session.handle(), kind, patchName);
    if (checksums === null) return;
    this.hooks.download(checksums.bytes, checksums.name);
    this.hooks.log(`'${checksums.name}' was handed to the browser as a download.`);
    this.show(`Checksums of '${patchName}' (${checksums.name})`, logLineText(checksums.bytes));
  }
}
