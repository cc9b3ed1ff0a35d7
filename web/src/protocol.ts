// The messages between the page and its worker, and the run states (the
// same numbers and texts as the workbench's).
export const enum RS {
  Idle = 0,
  Reset = 1,
  Running = 2,
  Stopped = 3,
  StepRequest = 4,
  StopRequest = 5,
  ResetRequest = 6,
  Modified = 7,
}

export const RUN_STATE_TEXT = [
  'Idle', 'Reset', 'Running', 'Stopped', 'Step request', 'Stop request', 'Reset request', 'Modified',
];

// Page -> worker. `program` is the editor's text as Latin-1 with CR LF line ends.
export type ToWorker =
  // The interpreter's WebAssembly, fetched by the page (early.ts): the first
  // message; null when the page could not fetch it.
  | { type: 'wasm'; binary: ArrayBuffer | null }
  | { type: 'run'; program: string }
  | { type: 'step'; program: string }
  | { type: 'stop' }
  | { type: 'reset'; program: string }
  | { type: 'edit' }
  | { type: 'load'; program: string }
  // The answer to the worker's 'finished': the editor's text, saved and loaded again.
  | { type: 'finished'; run: number; program: string }
  | { type: 'runTo'; line: number; program: string }
  | { type: 'animate'; program: string }
  | { type: 'breakpoints'; lines: number[]; options?: BreakpointOptions[] }
  | { type: 'stepOver'; program: string }
  | { type: 'stepOut' }
  | { type: 'setNext'; line: number }
  | { type: 'origin'; target: DataTarget }
  | { type: 'dataBreakpoint'; target: DataTarget; on: boolean }
  // The watch expressions, evaluated at each pause and each moment of the history.
  | { type: 'watches'; list: string[] }
  // A condition just set: the status line says at once when it cannot be read.
  | { type: 'checkCondition'; line: number; text: string }
  | { type: 'stepBack' }
  | { type: 'reverseContinue' }
  | { type: 'seek'; position: number }
  | { type: 'setVariable'; index: number; value: number }
  | { type: 'input'; n: number; on: boolean }
  | { type: 'adc'; adc2: boolean; text: string }
  | { type: 'lineReply'; text: string | null }
  | { type: 'keyReply'; key: number }
  | { type: 'clearConsole' }
  // What changed since the last frame: the console lines from `first` (or
  // the last ones, when `follow`), `rows` of them.
  | { type: 'frame'; first: number; rows: number; follow: boolean };

// A breakpoint's options: a condition, a hit count (0 none), a log message.
export type BreakpointOptions = { line: number; condition: string; hitCount: number; log: string };
// A value a data breakpoint watches: kind 0 a variable (index 0..25),
// 1 a lamp (1..4), 2 the DAC, 3 the RX bit.
export type DataTarget = { kind: number; index: number };
// The stacks of the moment shown: GOSUBs newest first, then the FOR loops.
export type Frame =
  | { kind: 'gosub'; target: string; line: number }
  | { kind: 'for'; variable: string; limit: number; line: number };
// The debugger's panels at the moment shown (only when it changed).
export type DebugView = {
  still: boolean; // paused, or no run goes on: the values are that moment's
  frames: Frame[];
  watches: { ok: boolean; text: string }[];
  pauseText: string; // why the run paused, when the page shows it nowhere else
};

// What changed since the page last drew; the parts that did not change are left out.
export type Snapshot = {
  type: 'snapshot';
  executed: number; // the page's commands carried out so far
  busy: boolean; // a command's continuation is still to come
  state: number;
  paused: boolean; // the run waits at a pause
  travel: number; // 1 the history can be moved in, 2 a run goes on, 0 neither
  recording: boolean;
  replaying: boolean;
  animating: boolean;
  futuresDropped: number;
  first: number; // the history's recorded statements first .. end, and where the run stands
  end: number;
  position: number;
  consoleCount: number; // the console's lines kept
  consoleDropped: number; // lines dropped before them
  view?: { line: number; values: number[]; cleared: boolean; cutLine: number; error: string };
  board?: { lamps: number; dac: number; adcSelect: number; rxCleared: number; adc: [string, string] };
  notice?: string;
  console?: { first: number; text: string };
  debug?: DebugView;
  log?: { line: number; text: string }[]; // logpoints' messages since the last snapshot
};

// Worker -> page.
export type FromWorker =
  | { type: 'ready' }
  | Snapshot
  | { type: 'inputRequest'; kind: 'line' | 'key' }
  | { type: 'finished'; run: number };
