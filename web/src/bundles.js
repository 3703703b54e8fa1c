// The page's parts that a cold load does without: each is a script of its
// own (web/build.mjs), run the first time it is needed. Served, it is
// NAME.js beside app.js; h4text.html holds it as inert text (a
// <script type="text/plain" id="h4-NAME-code">), which needs no network.
// The script sets globalThis[global]; the promise resolves to that.

const loading = new Map();

// `what` names the part in the error a failed load rejects with: "the
// emulator" gives "the emulator (play.js) is missing" when the server has
// no such file, "the emulator did not load" when its script ran and set
// nothing.
export function loadBundle(name, global, what) {
  if (globalThis[global]) return Promise.resolve(globalThis[global]);
  if (!loading.has(name)) {
    const load = runBundle(name, global, what);
    loading.set(name, load);
    // A failed load may be tried again (the server may be back).
    load.catch(() => loading.delete(name));
  }
  return loading.get(name);
}

function runBundle(name, global, what) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    const inlined = document.getElementById(`h4-${name}-code`);
    if (inlined) {
      script.textContent = inlined.textContent;
      document.head.append(script);
      if (globalThis[global]) resolve(globalThis[global]);
      else reject(new Error(`${what} did not load`));
      return;
    }
    script.src = `${name}.js`;
    script.onload = () => (globalThis[global] ? resolve(globalThis[global]) : reject(new Error(`${what} did not load`)));
    script.onerror = () => reject(new Error(`${what} (${name}.js) is missing`));
    document.head.append(script);
  });
}
