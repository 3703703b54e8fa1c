// Builds the page into the folder given as the first argument: app.js (the
// page's script, bundled by esbuild), its static files, the module h4text.js
// (the second argument) beside them, and h4text.html, the same page in one
// file (style, module and script inlined) that works opened from disk, with
// no server and no network.
import { copyFile, mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] ?? path.join(here, "..", "build-web"));
const module = process.argv[3];
if (!module) throw new Error("usage: node web/build.mjs OUT-FOLDER MODULE.js");
await mkdir(out, { recursive: true });
await esbuild.build({
  entryPoints: [path.join(here, "src", "main.js")],
  bundle: true,
  minify: true,
  format: "iife",
  target: "es2020",
  outfile: path.join(out, "app.js"),
  logLevel: "warning",
});
// The Play panel's emulator (jsnes), a bundle of its own: the page loads it
// only when Play is first pressed (h4text.html holds it as inert text).
await esbuild.build({
  entryPoints: [path.join(here, "src", "play.js")],
  bundle: true,
  minify: true,
  format: "iife",
  target: "es2020",
  outfile: path.join(out, "play.js"),
  logLevel: "warning",
});
for (const file of ["index.html", "style.css"]) {
  await copyFile(path.join(here, file), path.join(out, file));
}
await copyFile(module, path.join(out, "h4text.js"));

// A script's text inside <script>: "</script" would end the element early.
const inline = (text) => text.replaceAll("</script", "<\\/script");
const html = await readFile(path.join(here, "index.html"), "utf8");
const style = await readFile(path.join(here, "style.css"), "utf8");
const moduleText = await readFile(module, "utf8");
const app = await readFile(path.join(out, "app.js"), "utf8");
const play = await readFile(path.join(out, "play.js"), "utf8");
const single = html
  .replace('<link rel="stylesheet" href="style.css">', () => `<style>\n${style}</style>`)
  .replace('<script src="h4text.js"></script>', () => `<script>${inline(moduleText)}</script>`)
  .replace(
    '<script src="app.js"></script>',
    () =>
      `<script type="text/plain" id="h4-play-code">${inline(play)}</script>\n<script>${inline(app)}</script>`,
  );
for (const piece of ['href="style.css"', 'src="h4text.js"', 'src="app.js"']) {
  if (single.includes(piece)) throw new Error(`h4text.html still refers to ${piece}`);
}
await writeFile(path.join(out, "h4text.html"), single);
