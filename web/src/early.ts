// What the page starts before its own script has arrived. The page is sent
// as one response (build.sh puts the style sheet and the main script into
// index.html), and a small script at the top of it calls early(): the
// worker's script then downloads while the rest of the page still does,
// instead of after it. main.ts takes the same worker with early(), which
// starts it itself when the page was opened without that script.
export type Early = { worker: Worker };

declare global {
  interface Window {
    orvaleEarly?: Early;
  }
}

const address = (file: string) => new URL(file, document.baseURI).href;

export function early(): Early {
  window.orvaleEarly ??= { worker: new Worker(address('worker.js'), { type: 'module' }) };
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
