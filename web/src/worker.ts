// The page's worker: it holds the debugger core with the interpreter
// (WebAssembly, web/wasm/page_host.cpp), the board and the console. The run
// states and every run command are the core's; this file only carries the
// messages between the page and the core:
// - commands go to the core one after the other; one that left a
//   continuation (Stop's grace, the end of a pass before a reload) holds the
//   next ones back until it has run, as the workbench's window thread does;
// - the page asks, once per frame, what changed since it last drew: the
//   worker answers with one snapshot (the state, the board and the grid when
//   they changed, the console lines in view, the stacks and watches when the
//   moment shown changed, the logpoints' new lines), never a message per
//   statement.
import createInterpreter from 'orvale-interpreter';
import type { DebugView, FromWorker, Frame, Snapshot, ToWorker } from './protocol';

declare const self: DedicatedWorkerGlobalScope;

type Module = any;
let M: Module;

function post(message: FromWorker): void {
  self.postMessage(message);
}

function latin1(pointer: number, length: number): string {
  let s = '';
  for (let i = 0; i < length; i += 8192)
    s += String.fromCharCode.apply(null, Array.from(M.HEAPU8.subarray(pointer + i, pointer + Math.min(length, i + 8192))) as number[]);
  return s;
}
// A text the core handed over (web_text_length() bytes at `pointer`).
function handed(pointer: number): string {
  return latin1(pointer, M._web_text_length());
}

// Text into the scratch buffer as Latin-1 (other characters become '?');
// returns its length.
function toScratch(text: string, limit: number): number {
  const n = Math.min(text.length, limit);
  const at = M._web_scratch();
  for (let i = 0; i < n; ++i) {
    const c = text.charCodeAt(i);
    M.HEAPU8[at + i] = c < 256 ? c : 63;
  }
  return n;
}
// The scratch buffer holds the 9999 characters that run and room to spare:
// the rest of a longer text only tells where it is cut.
const TEXT_LIMIT = 9999 + 4096;
function editorText(program: string): void {
  M._web_editor_text(toScratch(program, TEXT_LIMIT));
}

// --- the pass -----------------------------------------------------------------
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

function startPass(): void {
  // From the event loop, not inside the command that started it: only one
  // call can be suspended, and the command's call must have returned.
  void nextTask().then(() => {
    const stackTop = M.stackSave();
    let pass: Promise<void>;
    try {
      pass = Promise.resolve(M.ccall('web_pass', null, [], [], { async: true }));
    } catch (error) {
      pass = Promise.reject(error);
    }
    pass
      .then(
        () => M._web_pass_returned(),
        (error: unknown) => {
          // The engine ended the call (its call stack was exhausted): the
          // core is made afresh and the error shown.
          M.stackRestore(stackTop);
          M._web_pass_aborted(error instanceof RangeError ? 1 : 0);
        },
      )
      .finally(pump);
  });
}

// The pass's one wait (a pause, an input, DELAY, slow motion): it settles on
// a wake or after its time, and the core looks at its condition again.
let waiter: (() => void) | null = null;
let waitTimer: ReturnType<typeof setTimeout> | null = null;
function wake(): void {
  if (waitTimer) clearTimeout(waitTimer);
  waitTimer = null;
  const w = waiter;
  waiter = null;
  if (w) w();
}

let inputKind: 'line' | 'key' = 'line';
const host = {
  startPass,
  after(id: number, ms: number) {
    setTimeout(() => {
      M._web_continue(id);
      pump();
    }, ms);
  },
  notice(kind: number, run: number) {
    // Taken from the event loop, as the workbench takes its posted notices.
    setTimeout(() => takeNotice(kind, run), 0);
  },
  wake,
  wait(ms: number): Promise<void> {
    return new Promise((resolve) => {
      waiter = resolve;
      if (ms >= 0) waitTimer = setTimeout(wake, ms);
    });
  },
  yieldNow(): Promise<void> {
    return nextTask();
  },
};

const LINE_INPUT = 0, FINISHED = 1, FAILED = 2, KEY_INPUT = 3;
function takeNotice(kind: number, run: number): void {
  if (!M._web_accepts(run)) return;
  if (kind === LINE_INPUT || kind === KEY_INPUT) {
    inputKind = kind === LINE_INPUT ? 'line' : 'key';
    if (M._web_end_requested()) {
      // The run is to end: nothing to ask; it ends at its next pause point.
      M._web_answer(toScratch('0', 1), 0);
      return;
    }
    post({ type: 'inputRequest', kind: inputKind });
  } else if (kind === FINISHED) {
    // The page sends the editor's text back: the end of a run saves it and
    // loads it again.
    post({ type: 'finished', run });
  } else if (kind === FAILED) {
    command({ type: 'failed', run });
  }
}

// --- the commands -------------------------------------------------------------
type Command = ToWorker | { type: 'failed'; run: number } | { type: 'disarm' };
const queue: Command[] = [];
let pumpTimer: ReturnType<typeof setInterval> | null = null;
function command(c: Command): void {
  queue.push(c);
  pump();
}
let executed = 0; // commands carried out, for the page to tell stale snapshots
function pump(): void {
  while (queue.length > 0 && !M._web_busy()) {
    const c = queue.shift()!;
    execute(c);
    if (c.type !== 'failed' && c.type !== 'disarm') ++executed;
  }
  // A continuation still to come (a timer, the end of the pass, a travel's
  // pass reaching its pause): looked at again shortly.
  if (queue.length > 0 && !pumpTimer) pumpTimer = setInterval(pump, 4);
  else if (queue.length === 0 && pumpTimer) {
    clearInterval(pumpTimer);
    pumpTimer = null;
  }
}

const RUN = 0, STEP = 1, STOP = 2, RESET = 3, EDIT = 4;
// Run to cursor and slow motion: a target armed for a Run that started no
// run (or one that is not running) is dropped, or a later plain Run would
// honour it.
let armed: 'runTo' | 'animate' | null = null;
function execute(c: Command): void {
  switch (c.type) {
    case 'run':
      editorText(c.program);
      M._web_command(RUN);
      return;
    case 'step':
      editorText(c.program);
      M._web_command(STEP);
      return;
    case 'stop':
      M._web_command(STOP);
      return;
    case 'reset':
      editorText(c.program);
      M._web_command(RESET);
      return;
    case 'edit':
      M._web_command(EDIT);
      return;
    case 'load':
      M._web_open(toScratch(c.program, TEXT_LIMIT));
      return;
    case 'finished':
      editorText(c.program);
      M._web_run_finished(c.run);
      return;
    case 'failed':
      M._web_run_failed(c.run);
      return;
    case 'runTo':
    case 'animate':
      editorText(c.program);
      if (c.type === 'runTo') M._web_run_to(c.line);
      else M._web_animate(1);
      armed = c.type;
      M._web_command(RUN);
      queue.unshift({ type: 'disarm' }); // once the Run's continuations have run
      return;
    case 'disarm': {
      const snapshot = M._web_snapshot() >> 2;
      const running = M.HEAP32[snapshot] === 2 && M.HEAP32[snapshot + 12] === 2;
      if (!running) {
        if (armed === 'runTo') M._web_run_to(-1);
        else if (armed === 'animate') M._web_animate(0);
      }
      armed = null;
      return;
    }
    case 'breakpoints':
      M._web_clear_breakpoints();
      for (const line of c.lines) M._web_set_breakpoint(line, 1);
      for (const o of c.options ?? []) {
        const condition = Math.min(o.condition.length, 2000);
        const log = toScratch(o.condition.slice(0, condition) + o.log.slice(0, 2000), 4000) - condition;
        M._web_breakpoint_options(o.line, condition, log, o.hitCount);
      }
      return;
    case 'stepOver':
      editorText(c.program);
      M._web_step_over();
      return;
    case 'stepOut':
      M._web_step_out();
      return;
    case 'setNext':
      M._web_set_next_statement(c.line);
      return;
    case 'origin':
      M._web_go_to_origin(c.target.kind, c.target.index);
      return;
    case 'stepBack':
      M._web_travel(0, 0);
      return;
    case 'reverseContinue':
      M._web_travel(1, 0);
      return;
    case 'seek':
      M._web_travel(2, c.position);
      return;
    default:
      return;
  }
}

// --- what the page draws ------------------------------------------------------
const shown = { view: -1, board: -1, notice: 0, first: -1, count: -1, lines: -1 };
function snapshot(first: number, rows: number, follow: boolean): Snapshot {
  const s = M._web_snapshot() >> 2;
  const I = M.HEAP32;
  const D = M.HEAPF64;
  const out: Snapshot = {
    type: 'snapshot',
    executed,
    busy: queue.length > 0 || M._web_busy() !== 0,
    state: I[s],
    paused: I[s + 19] === 1,
    travel: I[s + 12],
    recording: I[s + 13] === 1,
    replaying: I[s + 14] === 1,
    animating: I[s + 17] === 1,
    futuresDropped: I[s + 18],
    first: D[(s + 48) >> 1],
    end: D[(s + 50) >> 1],
    position: D[(s + 52) >> 1],
    consoleCount: I[s + 8],
    consoleDropped: I[s + 9],
  };
  if (I[s + 1] !== shown.view) {
    shown.view = I[s + 1];
    out.view = {
      line: I[s + 3],
      values: Array.from(I.subarray(s + 20, s + 46)),
      cleared: I[s + 15] === 1,
      cutLine: I[s + 16],
      error: handed(M._web_error_text()),
    };
  }
  if (I[s + 2] !== shown.board) {
    shown.board = I[s + 2];
    out.board = {
      lamps: I[s + 4],
      dac: I[s + 5],
      adcSelect: I[s + 6],
      rxCleared: I[s + 7],
      adc: [handed(M._web_adc_text(0)), handed(M._web_adc_text(1))],
    };
  }
  if (I[s + 11] !== shown.notice) {
    shown.notice = I[s + 11];
    out.notice = handed(M._web_notice());
  }
  // The console lines in view (and a margin), only when they changed.
  const count = I[s + 8];
  if (follow) first = Math.max(0, count - rows);
  first = Math.max(0, Math.min(first, count));
  const changed = I[s + 10] === 1;
  if (changed || first !== shown.first || rows !== shown.count || count !== shown.lines) {
    shown.first = first;
    shown.count = rows;
    shown.lines = count;
    out.console = { first, text: handed(M._web_console_lines(first, rows)) };
  }
  const debug = debugView(I[s + 1], I[s + 12], I[s + 19] === 1, D[(s + 52) >> 1], I[s]);
  if (debug) out.debug = debug;
  const log = handed(M._web_take_log());
  if (log !== '')
    out.log = log.slice(0, -1).split('\n').map((l) => {
      const tab = l.indexOf('\t');
      return { line: Number(l.slice(0, tab)), text: l.slice(tab + 1) };
    });
  return out;
}

// The stacks and the watches, worked out again only when the moment shown
// changed (a pause, a move in the history, the end of a run) or the watches did.
let watches: string[] = [];
let watchesChanged = 0;
let debugShown = '';
function debugView(viewRevision: number, travel: number, paused: boolean, position: number, state: number): DebugView | null {
  const still = paused || travel !== 2;
  const key = still ? `${viewRevision}|${position}|${paused}|${state}|${watchesChanged}` : `running|${watchesChanged}`;
  if (key === debugShown) return null;
  debugShown = key;
  const frames: Frame[] = [];
  for (const l of handed(M._web_stacks()).split('\n')) {
    const f = l.split('\t');
    if (f[0] === 'G') frames.push({ kind: 'gosub', target: f[1], line: Number(f[2]) });
    else if (f[0] === 'F') frames.push({ kind: 'for', variable: f[1], limit: Number(f[2]), line: Number(f[3]) });
  }
  const values = watches.map((w) => {
    if (!still) return { ok: true, text: '(running)' };
    const r = handed(M._web_evaluate(toScratch(w, 4000)));
    return { ok: r[0] === '1', text: r.slice(2) };
  });
  return { still, frames, watches: values, pauseText: handed(M._web_pause_text()) };
}

function handle(m: ToWorker): void {
  switch (m.type) {
    case 'frame':
      post(snapshot(m.first, m.rows, m.follow));
      return;
    case 'input':
      M._web_set_input(m.n, m.on ? 1 : 0);
      return;
    case 'adc':
      M._web_set_adc(m.adc2 ? 1 : 0, toScratch(m.text, 4096));
      return;
    case 'setVariable':
      M._web_set_variable(m.index, m.value);
      return;
    case 'lineReply':
      M._web_answer(m.text === null ? -1 : toScratch(m.text, 79), 1);
      return;
    case 'keyReply':
      if (m.key < 0) M._web_answer(-1, 0);
      else {
        M.HEAPU8[M._web_scratch()] = m.key & 255;
        M._web_answer(1, 0);
      }
      return;
    case 'clearConsole':
      M._web_console_banner();
      return;
    case 'checkCondition':
      M._web_check_condition(m.line, toScratch(m.text, 2000));
      return;
    case 'watches':
      watches = m.list;
      ++watchesChanged;
      return;
    case 'dataBreakpoint':
      if ((M._web_data_breakpoint(m.target.kind, m.target.index) === 1) !== m.on)
        M._web_toggle_data_breakpoint(m.target.kind, m.target.index);
      return;
    default:
      command(m);
  }
}

const pending: ToWorker[] = [];
let wasmArrived: (binary: ArrayBuffer | null) => void;
const wasm = new Promise<ArrayBuffer | null>((resolve) => (wasmArrived = resolve));
self.onmessage = (e: MessageEvent<ToWorker>) => {
  if (e.data.type === 'wasm') wasmArrived(e.data.binary);
  else if (M) handle(e.data);
  else pending.push(e.data);
};

wasm.then((binary) => createInterpreter(binary ? { host, wasmBinary: binary } : { host })).then((module: Module) => {
  M = module;
  M._web_init();
  post({ type: 'ready' });
  for (const m of pending.splice(0)) handle(m);
});
