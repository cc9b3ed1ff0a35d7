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
  | { type: 'run'; program: string }
  | { type: 'step'; program: string }
  | { type: 'stop' }
  | { type: 'reset'; program: string }
  | { type: 'edit' }
  | { type: 'load'; program: string }
  | { type: 'reload'; program: string }
  | { type: 'setVariable'; index: number; value: number }
  | { type: 'input'; n: number; on: boolean }
  | { type: 'adc'; adc2: boolean; text: string }
  | { type: 'lineReply'; text: string | null }
  | { type: 'keyReply'; key: number };

// Worker -> page.
export type FromWorker =
  | { type: 'ready' }
  | { type: 'state'; state: number }
  | { type: 'console'; text: string }
  | { type: 'line'; line: number }
  | { type: 'variables'; values: number[] }
  | { type: 'lamp'; n: number; on: boolean }
  | { type: 'selectAdc'; adc2: boolean }
  | { type: 'adcText'; adc2: boolean; text: string }
  | { type: 'dac'; value: number }
  | { type: 'rxCleared' }
  | { type: 'inputRequest'; kind: 'line' | 'key' }
  | { type: 'error'; text: string }
  | { type: 'finished' };
