// Builds the page into the folder given as the first argument: app.js (the
// page's script, bundled by esbuild) and the parts it loads when first
// needed (play.js, po.js, search.js, demo.js), its static files, the module h4text.js
// with its WebAssembly h4text.wasm (the second argument, the .wasm beside
// it), and h4text.html, the same page in one file (style, script and the
// module with its WebAssembly inlined: the third argument) that works opened
// from disk, with no server and no network. Every file a server hands out
// also gets its compressed forms beside it (NAME.gz, NAME.br), which
// scripts/web-serve.py serves to a browser that accepts them. Both pages
// carry the demo kit (the fourth and fifth arguments: the demo image and
// its table) for "Try the demo", the image gzip-compressed.
import { copyFile, mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import zlib from "node:zlib";
import * as esbuild from "esbuild";

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] ?? path.join(here, "..", "build-web"));
const module = process.argv[3];
const singleModule = process.argv[4];
const [demoRom, demoTable] = process.argv.slice(5, 7);
if (!module || !singleModule || !demoRom || !demoTable) {
  throw new Error("usage: node web/build.mjs OUT-FOLDER MODULE.js SINGLE-FILE-MODULE.js DEMO.nes DEMO.tbl");
}
await mkdir(out, { recursive: true });
// @lezer/common (CodeMirror's syntax trees) does not say that importing it
// does nothing by itself, so the bundle would keep all of it for an import
// of the commands' package that the page never calls; it is pure.
const pureSyntaxTrees = {
  name: "pure-syntax-trees",
  setup(build) {
    build.onResolve({ filter: /^@lezer\/common$/ }, async (args) => {
      if (args.pluginData === "resolving") return undefined;
      const resolved = await build.resolve(args.path, {
        kind: args.kind,
        resolveDir: args.resolveDir,
        pluginData: "resolving",
      });
      return { ...resolved, sideEffects: false };
    });
  },
};
// The PO parser asks Node's util module for util.inherits alone, and the
// encoding package (with every character set's tables) for PO files that
// are not UTF-8, which the page does not read.
const utilShim = {
  name: "util-shim",
  setup(build) {
    build.onResolve({ filter: /^util$/ }, () => ({ path: path.join(here, "src", "util_shim.js") }));
    build.onResolve({ filter: /^encoding$/ }, () => ({ path: path.join(here, "src", "encoding_shim.js") }));
  },
};
await esbuild.build({
  entryPoints: [path.join(here, "src", "main.js")],
  bundle: true,
  minify: true,
  format: "iife",
  target: "es2020",
  outfile: path.join(out, "app.js"),
  logLevel: "warning",
  plugins: [pureSyntaxTrees],
});
// The parts a cold load does without, each a bundle of its own that the
// page runs when first needed (src/bundles.js; h4text.html holds them as
// inert text): the Play panel's emulator (jsnes), when Play is first
// pressed, and the PO files' parser (gettext-parser, with the parts of
// Node it brings), when a PO file is first exported or imported.
// And the editor's search (@codemirror/search), on its first key or
// selection, with the page's own CodeMirror view and state.
const sharedCodeMirror = {
  name: "shared-codemirror",
  setup(build) {
    build.onResolve({ filter: /^@codemirror\/view$/ }, () => ({ path: path.join(here, "src", "shared_view.js") }));
    build.onResolve({ filter: /^@codemirror\/state$/ }, () => ({ path: path.join(here, "src", "shared_state.js") }));
  },
};
const LATER = ["play", "po", "search"];
for (const name of LATER) {
  await esbuild.build({
    entryPoints: [path.join(here, "src", `${name}.js`)],
    bundle: true,
    minify: true,
    format: "iife",
    target: "es2020",
    outfile: path.join(out, `${name}.js`),
    logLevel: "warning",
    plugins: [utilShim, sharedCodeMirror],
  });
}
// The demo kit, as the page reads it (main.js, tryDemo): demo.js, run when
// "Try the demo" is first pressed, as the parts above are.
const demoKit = JSON.stringify({
  rom: zlib.gzipSync(await readFile(demoRom), { level: 9 }).toString("base64"),
  table: (await readFile(demoTable)).toString("base64"),
});
await writeFile(path.join(out, "demo.js"), `globalThis.h4DemoKit=${demoKit};\n`);
const LAZY = [...LATER, "demo"];
await copyFile(path.join(here, "index.html"), path.join(out, "index.html"));
await copyFile(path.join(here, "style.css"), path.join(out, "style.css"));
// Emscripten's own JavaScript, minified (its names are local to the
// module's function; what the page calls goes through Module's string keys).
async function minifiedModule(file) {
  const { code } = await esbuild.transform(await readFile(file, "utf8"), {
    minify: true,
    target: "es2020",
    legalComments: "none",
  });
  return code;
}
await writeFile(path.join(out, "h4text.js"), await minifiedModule(module));
await copyFile(module.replace(/\.js$/, ".wasm"), path.join(out, "h4text.wasm"));

// A script's text inside <script>: "</script" would end the element early.
const inline = (text) => text.replaceAll("</script", "<\\/script");
const html = await readFile(path.join(here, "index.html"), "utf8");
const style = await readFile(path.join(here, "style.css"), "utf8");
const moduleText = await minifiedModule(singleModule);
const app = await readFile(path.join(out, "app.js"), "utf8");
const later = [];
for (const name of LAZY) {
  const code = await readFile(path.join(out, `${name}.js`), "utf8");
  later.push(`<script type="text/plain" id="h4-${name}-code">${inline(code)}</script>\n`);
}
const single = html
  .replace('<link rel="stylesheet" href="style.css">', () => `<style>\n${style}</style>`)
  .replace('<script src="h4text.js"></script>', () => `<script>${inline(moduleText)}</script>`)
  .replace(
    '<script src="app.js"></script>',
    () =>
      `${later.join("")}<script>${inline(app)}</script>`,
  );
for (const piece of ['href="style.css"', 'src="h4text.js"', 'src="app.js"']) {
  if (single.includes(piece)) throw new Error(`h4text.html still refers to ${piece}`);
}
await writeFile(path.join(out, "h4text.html"), single);

// The compressed forms: gzip for every browser, Brotli for those that take it.
const gzip = promisify(zlib.gzip);
const brotli = promisify(zlib.brotliCompress);
const served = ["index.html", "style.css", "app.js", ...LAZY.map((name) => `${name}.js`), "h4text.js", "h4text.wasm", "h4text.html"];
await Promise.all(
  served.map(async (name) => {
    const bytes = await readFile(path.join(out, name));
    await writeFile(path.join(out, `${name}.gz`), await gzip(bytes, { level: 9 }));
    await writeFile(
      path.join(out, `${name}.br`),
      await brotli(bytes, {
        params: {
          [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
          [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
        },
      }),
    );
  }),
);
