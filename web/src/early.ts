// What the page starts before its own script has arrived. The page is sent
// as one response (build.sh puts the style sheet and the main script into
// index.html), and a small script at the top of it calls early(): the
// worker's script and its WebAssembly then download while the rest of the
// page still does, instead of one after the other behind it. main.ts takes
// the same worker with early(), which starts it itself when the page was
// opened without that script.
export type Early = { worker: Worker };

declare global {
  interface Window {
    orvaleEarly?: Early;
  }
}

const address = (file: string) => new URL(file, document.baseURI).href;

export function early(): Early {
  if (!window.orvaleEarly) {
    const worker = new Worker(address('worker.js'), { type: 'module' });
    window.orvaleEarly = { worker };
    // The interpreter's WebAssembly goes to the worker as it arrives (the
    // worker waits for it; without it, it fetches the file itself).
    fetch(address('interpreter.wasm'))
      .then((r) => (r.ok ? r.arrayBuffer() : null))
      .catch(() => null)
      .then((binary) => worker.postMessage({ type: 'wasm', binary }, binary ? [binary] : []));
  }
  return window.orvaleEarly;
}

// The highlighter's scanner and the grid's conversion (tools.js, the
// WebAssembly module of web/wasm/page_tools.cpp). index.html has the browser
// fetch it early (modulepreload); it is run once the page is interactive,
// so that setting it up does not hold the page back.
let tools: Promise<unknown> | null = null;
export function loadTools<T>(): Promise<T> {
  tools ??= import(/* fetched from the server, not bundled */ address('tools.js')).then(
    (m: { default: () => Promise<T> }) => m.default(),
  );
  return tools as Promise<T>;
}
