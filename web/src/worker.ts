// The page's worker: it holds the interpreter (WebAssembly, with the
// operations that wait made asynchronous) and the run states. Commands come
// from the page as messages; the interpreter's calls go back as messages.
//
// The run states and commands are the workbench's (Idle, Reset, Running,
// Stopped, the three requests, Modified): Run, Step, Stop, Reset, the first
// editor key, Open and the end of a run move between them as in the desktop
// workbench. Being single-threaded, the worker needs no locks: the
// interpreter runs between two of its own suspensions, and the commands are
// handled only while it is suspended (every few milliseconds in a flat-out
// loop, in a pause, in an input wait or in a DELAY).
import createInterpreter from 'orvale-interpreter';
import { RS, type FromWorker, type ToWorker } from './protocol';

declare const self: DedicatedWorkerGlobalScope;

type Module = any;
let M: Module;

function post(message: FromWorker): void {
  if (message.type !== 'console') flushConsole();
  self.postMessage(message);
}

// Console text is gathered and handed over in pieces: at every suspension,
// before any other message, and when it grows large.
let consoleText = '';
function flushConsole(): void {
  if (consoleText.length === 0) return;
  const text = consoleText;
  consoleText = '';
  self.postMessage({ type: 'console', text } satisfies FromWorker);
}

// --- the run state ---------------------------------------------------------
function state(): number {
  return M._web_run_state();
}
let shownState = -1;
function setState(s: number): void {
  M._web_set_run_state(s);
  announceState();
}
function announceState(): void {
  const s = state();
  if (s !== shownState) {
    shownState = s;
    post({ type: 'state', state: s });
  }
}

// The live run (at most one): settles when run_program has returned.
let live: Promise<void> | null = null;
// Set while the run waits in a pause, an input or a DELAY.
let resumePaused: (() => void) | null = null;
let answerInput: ((value: string | number | null) => void) | null = null;
let endDelay: (() => void) | null = null;
// What the page has loaded: the next reload and the runs use it.
let loaded = '';

function latin1Bytes(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    bytes[i] = c < 256 ? c : 63; // '?'
  }
  return bytes;
}

function load(program: string): void {
  loaded = program;
  const bytes = latin1Bytes(program).subarray(0, 9999 + 16);
  M.HEAPU8.set(bytes, M._web_scratch());
  M._web_load(bytes.length);
}

function wakeRun(): void {
  // Whatever the run waits for: a pause goes on and looks at the state; a
  // DELAY ends early when the run is to end.
  if (resumePaused) {
    const r = resumePaused;
    resumePaused = null;
    r();
  }
  const s = state();
  if (endDelay && (s === RS.ResetRequest || s === RS.Modified)) {
    const e = endDelay;
    endDelay = null;
    e();
  }
}

function startRun(first: number): void {
  setState(first);
  const stackTop = M.stackSave();
  let run: Promise<void>;
  try {
    run = Promise.resolve(M.ccall('web_run', null, [], [], { async: true }));
  } catch (error) {
    run = Promise.reject(error);
  }
  live = run
    .catch((error: unknown) => aborted(error, stackTop))
    .finally(() => {
      live = null;
      resumePaused = null;
      endDelay = null;
      announceState();
    });
}

// The engine ended the run (its own call stack was exhausted: an expression
// nested deeper than this browser's stack holds). WebAssembly checks the
// stack before it writes, so memory is sound; the interpreter object is
// made afresh, the program loaded again, and the run ends with the error
// shown in the status line.
function aborted(error: unknown, stackTop: number): void {
  const line = M._web_current_line() + 1;
  M.stackRestore(stackTop);
  M._web_renew();
  load(loaded);
  const deep = error instanceof RangeError;
  post({
    type: 'error',
    text: deep ? `ERROR: Expression nested too deeply for this browser in line ${line}` : `ERROR: ${String(error)} in line ${line}`,
  });
  setState(RS.Reset);
}

// Ends the live run, if any: asks for the end and waits for it.
async function endRun(request: number): Promise<void> {
  if (!live) return;
  setState(request);
  wakeRun();
  if (answerInput) {
    const a = answerInput;
    answerInput = null;
    a(null);
  }
  await live;
}

function clearError(): void {
  M._web_clear_error();
  post({ type: 'error', text: '' });
}

// Run and Step: the same steps with a different state to run in.
async function runOrStep(runIn: number, program: string): Promise<void> {
  clearError();
  if (state() === RS.Modified) {
    await endRun(RS.Modified);
    load(program);
    setState(RS.Reset);
  }
  const s = state();
  if (s === RS.Reset) {
    startRun(runIn);
  } else if (s === RS.Stopped) {
    if (live) {
      setState(runIn);
      wakeRun();
    } else {
      // Stopped with no paused run (Stop had to end it): a fresh run of
      // what is loaded.
      load(loaded);
      startRun(runIn);
    }
  }
}

let stopTimer: ReturnType<typeof setTimeout> | null = null;
function stop(): void {
  if (state() !== RS.Running) return;
  setState(RS.StopRequest);
  wakeRun();
  // A run that has not paused within half a second (inside a long DELAY,
  // say) is ended instead.
  if (stopTimer) clearTimeout(stopTimer);
  stopTimer = setTimeout(() => {
    stopTimer = null;
    if (M._web_exchange_run_state(RS.StopRequest, RS.ResetRequest) === RS.StopRequest) {
      announceState();
      wakeRun();
    }
  }, 500);
}

async function reset(program: string): Promise<void> {
  const s = state();
  if (s !== RS.Stopped && s !== RS.Modified) return;
  await endRun(RS.ResetRequest);
  load(program);
  setState(RS.Reset);
}

async function edit(): Promise<void> {
  if (state() === RS.Modified) return;
  clearError();
  setState(RS.Modified);
  wakeRun();
}

async function open(program: string): Promise<void> {
  clearError();
  await endRun(RS.ResetRequest);
  load(program);
  setState(RS.Reset);
}

// The page's answer to the end of a program: the editor's text is loaded
// again and the program can run again (Reset), unless a command came first.
async function reload(program: string): Promise<void> {
  if (live) await live;
  if (state() !== RS.Idle) return;
  load(program);
  setState(RS.Reset);
}

// Commands are handled one after the other; board changes and input
// answers at once (they never wait).
let queue: Promise<void> = Promise.resolve();
function handle(m: ToWorker): void {
  switch (m.type) {
    case 'setVariable':
      M._web_set_variable(m.index, m.value);
      return;
    case 'input':
      M._web_set_input(m.n, m.on ? 1 : 0);
      return;
    case 'adc': {
      const bytes = latin1Bytes(m.text).subarray(0, 4096);
      M.HEAPU8.set(bytes, M._web_scratch());
      M._web_set_adc(m.adc2 ? 1 : 0, bytes.length);
      return;
    }
    case 'lineReply':
    case 'keyReply':
      if (answerInput) {
        const a = answerInput;
        answerInput = null;
        a(m.type === 'lineReply' ? m.text : m.key);
      }
      return;
    case 'stop':
      stop();
      return;
  }
  queue = queue.then(async () => {
    switch (m.type) {
      case 'run':
        return runOrStep(RS.Running, m.program);
      case 'step':
        return runOrStep(RS.StepRequest, m.program);
      case 'reset':
        return reset(m.program);
      case 'edit':
        return edit();
      case 'load':
        return open(m.program);
      case 'reload':
        return reload(m.program);
    }
  });
}

// A macrotask without the clamping of nested timers: a run that yields
// every few milliseconds loses no time waiting.
const channel = new MessageChannel();
const yielded: Array<() => void> = [];
channel.port1.onmessage = () => {
  const r = yielded.shift();
  if (r) r();
};
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    yielded.push(resolve);
    channel.port2.postMessage(0);
  });
}

function latin1(pointer: number, length: number): string {
  let s = '';
  for (let i = 0; i < length; i += 8192)
    s += String.fromCharCode.apply(null, Array.from(M.HEAPU8.subarray(pointer + i, pointer + Math.min(length, i + 8192))));
  return s;
}

const host = {
  console(text: string) {
    consoleText += text;
    if (consoleText.length > 1 << 16) flushConsole();
  },
  showLine(line: number) {
    post({ type: 'line', line });
  },
  showVariables(values: Int16Array, _clear: number) {
    post({ type: 'variables', values: Array.from(values) });
  },
  lamp(n: number, on: number) {
    post({ type: 'lamp', n, on: on !== 0 });
  },
  selectAdc(adc2: number) {
    post({ type: 'selectAdc', adc2: adc2 !== 0 });
  },
  adcTrimmed(adc2: number, text: string) {
    post({ type: 'adcText', adc2: adc2 !== 0, text });
  },
  dac(value: number) {
    post({ type: 'dac', value });
  },
  rxCleared() {
    post({ type: 'rxCleared' });
  },
  paused(_line: number) {
    announceState();
  },
  finished() {
    // The end of the program: Idle, then the page's reload makes it Reset.
    setState(RS.Idle);
    post({ type: 'finished' });
  },
  error(code: number, line: number) {
    const p = M._web_error_text(code, line);
    post({ type: 'error', text: latin1(p, M.HEAPU8.indexOf(0, p) - p) });
    // The error is shown: the program can run again.
    setState(RS.Reset);
  },
  async yieldNow() {
    flushConsole();
    announceState();
    await nextTask();
  },
  waitResume(): Promise<void> {
    flushConsole();
    return new Promise((resolve) => {
      resumePaused = resolve;
    });
  },
  lineInput(): Promise<string | null> {
    if (state() === RS.ResetRequest || state() === RS.Modified) return Promise.resolve(null);
    post({ type: 'inputRequest', kind: 'line' });
    return new Promise((resolve) => {
      answerInput = (v) => resolve(v === null ? null : String(v));
    });
  },
  keyInput(): Promise<number> {
    if (state() === RS.ResetRequest || state() === RS.Modified) return Promise.resolve(-1);
    post({ type: 'inputRequest', kind: 'key' });
    return new Promise((resolve) => {
      answerInput = (v) => resolve(v === null ? -1 : Number(v));
    });
  },
  delay(ms: number): Promise<void> {
    flushConsole();
    const s = state();
    if (s === RS.ResetRequest || s === RS.Modified) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        endDelay = null;
        resolve();
      }, ms);
      endDelay = () => {
        clearTimeout(timer);
        resolve();
      };
    });
  },
};

const pending: ToWorker[] = [];
self.onmessage = (e: MessageEvent<ToWorker>) => {
  if (M) handle(e.data);
  else pending.push(e.data);
};

createInterpreter({ host, latin1: (p: number, n: number) => latin1(p, n) }).then((module: Module) => {
  M = module;
  M._web_init();
  announceState();
  post({ type: 'ready' });
  for (const m of pending.splice(0)) handle(m);
});
