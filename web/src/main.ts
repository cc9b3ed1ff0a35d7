// The workbench page: the editor, the tool strip, the board, the console,
// the variables grid, the input dialog and the status line. The interpreter
// and the run states live in the worker (worker.ts); this thread shows what
// it reports and sends it the commands.
import { defaultKeymap, history as editHistory, historyKeymap } from '@codemirror/commands';
import { EditorState, StateEffect, StateField } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, drawSelection, keymap, lineNumbers } from '@codemirror/view';
import createTools from 'orvale-tools';
import { ConsoleModel } from './console';
import { basicHighlighter, highlighterTheme, type Tools } from './highlight';
import { RS, RUN_STATE_TEXT, type FromWorker, type ToWorker } from './protocol';
import { bytesToLatin1, latin1ToBytes, programFromFragment, shareLink } from './share';

const INTERPRETER_VERSION = '1.5A';
const STORAGE_PROGRAM = 'orvale-simulator.program';
const STORAGE_NAME = 'orvale-simulator.name';

const $ = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;

// --- dialogs -----------------------------------------------------------------
// A message box with the given buttons; resolves with the button chosen.
function messageBox(text: string, buttons: string[], field?: string): Promise<string> {
  const dialog = $<HTMLDialogElement>('message-dialog');
  $('message-text').textContent = text;
  const input = $<HTMLInputElement>('message-field');
  input.hidden = field === undefined;
  input.value = field ?? '';
  const row = $('message-buttons');
  row.replaceChildren();
  return new Promise((resolve) => {
    for (const b of buttons) {
      const button = document.createElement('button');
      button.textContent = b;
      button.onclick = () => {
        dialog.close();
        resolve(b);
      };
      row.appendChild(button);
    }
    dialog.showModal();
    if (field !== undefined) input.select();
  });
}

// --- the worker ------------------------------------------------------------
const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
function send(message: ToWorker): void {
  worker.postMessage(message);
}
let runState: number = RS.Idle;

// --- the editor ------------------------------------------------------------
const setRunLine = StateEffect.define<number | null>();
const runLineField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(marks, tr) {
    marks = marks.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(setRunLine)) continue;
      if (e.value === null || e.value >= tr.state.doc.lines) marks = Decoration.none;
      else marks = Decoration.set([Decoration.line({ class: 'cm-runline' }).range(tr.state.doc.line(e.value + 1).from)]);
    }
    return marks;
  },
  provide: (f) => EditorView.decorations.from(f),
});

let view: EditorView;
function programText(): string {
  // The interpreter's text: the editor's lines with CR LF line ends.
  const lines: string[] = [];
  for (let i = 1; i <= view.state.doc.lines; ++i) lines.push(view.state.doc.line(i).text);
  return lines.join('\r\n');
}
function setProgram(text: string): void {
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text.replace(/\r\n?/g, '\n') },
    effects: setRunLine.of(null),
  });
}

let fileName = 'NoName.Bas';
function setFileName(name: string): void {
  fileName = name;
  document.title = 'Orvale Simulator - ' + name;
  $('title').textContent = document.title;
  localStorage.setItem(STORAGE_NAME, name);
}

let saveTimer: ReturnType<typeof setTimeout> | null = null;
function keepProgram(): void {
  if (saveTimer) clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = null;
    localStorage.setItem(STORAGE_PROGRAM, programText());
  }, 200);
}

// Any key in the editor (the first one after a load or a run) ends the run:
// the state becomes Modified. Changes that come without a key (a paste with
// the mouse, a drop) count the same.
let loading = false;
function editorKey(): void {
  if (runState !== RS.Modified) {
    runState = RS.Modified;
    $('state').textContent = RUN_STATE_TEXT[RS.Modified];
    send({ type: 'edit' });
  }
}

// --- the console -----------------------------------------------------------
const consoleModel = new ConsoleModel();
const consoleView = $<HTMLPreElement>('console');
function drawConsole(): void {
  if (consoleModel.takeChanged()) {
    consoleView.textContent = consoleModel.lines.join('\n');
    consoleView.scrollTop = consoleView.scrollHeight;
  }
  requestAnimationFrame(drawConsole);
}

// --- the variables grid -----------------------------------------------------
let gridEditText = '';
let gridEditRow = 0;
const gridCells: HTMLInputElement[] = [];
function buildGrid(tools: Tools): void {
  const body = $<HTMLTableSectionElement>('grid-body');
  for (let r = 0; r < 26; ++r) {
    const tr = document.createElement('tr');
    const label = document.createElement('th');
    label.textContent = `     ${String.fromCharCode(65 + r)} = `;
    const cell = document.createElement('td');
    const input = document.createElement('input');
    input.value = '     0';
    input.spellcheck = false;
    input.setAttribute('aria-label', `Variable ${String.fromCharCode(65 + r)}`);
    input.addEventListener('input', () => {
      gridEditText = input.value;
      gridEditRow = r;
    });
    input.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      commitGridEdit(tools);
    });
    cell.appendChild(input);
    tr.append(label, cell);
    body.appendChild(tr);
    gridCells.push(input);
  }
}
// Enter stores the text last typed into the row last edited, converted as
// the workbench converts it; a text that does not convert shows the error.
function commitGridEdit(tools: Tools): void {
  const buffer = tools._tools_text_buffer();
  const bytes = latin1ToBytes(gridEditText).subarray(0, 60000);
  tools.HEAPU8.set(bytes, buffer);
  tools.HEAPU8[buffer + bytes.length] = 0;
  const valueAt = buffer + 60004;
  if (tools._tools_convert(bytes.length, valueAt)) {
    const value = tools.HEAP32[valueAt >> 2];
    send({ type: 'setVariable', index: gridEditRow, value: ((value << 16) >> 16) });
  } else {
    const end = tools.HEAPU8.indexOf(0, buffer);
    void messageBox(bytesToLatin1(tools.HEAPU8.subarray(buffer, end)), ['OK']);
  }
}
function showVariables(values: number[]): void {
  values.forEach((v, i) => (gridCells[i].value = String(v)));
}

// --- the board --------------------------------------------------------------
function lamp(n: number, on: boolean): void {
  $(`lamp${n}`).classList.toggle('on', on);
}

// --- the input dialog ----------------------------------------------------------
let inputKind: 'line' | 'key' | null = null;
function showInputDialog(kind: 'line' | 'key'): void {
  inputKind = kind;
  const dialog = $<HTMLDialogElement>('input-dialog');
  const field = $<HTMLInputElement>('input-field');
  field.value = '';
  const line = kind === 'line';
  $('input-label').textContent = line ? 'INPUT command: Enter value!' : 'INPUT "$" command: Press a key..(Ctrl+C to Exit)';
  field.hidden = !line;
  $('input-accept').hidden = !line;
  $('input-cancel').hidden = !line;
  dialog.showModal();
  if (line) field.focus();
  else dialog.focus();
}
function closeInputDialog(): void {
  inputKind = null;
  $<HTMLDialogElement>('input-dialog').close();
}
function acceptLine(): void {
  const text = $<HTMLInputElement>('input-field').value;
  if (text === '') return; // an empty field is no answer: asked again
  closeInputDialog();
  send({ type: 'lineReply', text: text.slice(0, 79) });
}

// --- commands ---------------------------------------------------------------
function run(): void {
  $('console').focus();
  send({ type: 'run', program: programText() });
}
function step(): void {
  send({ type: 'step', program: programText() });
}
function stop(): void {
  send({ type: 'stop' });
}
function reset(): void {
  send({ type: 'reset', program: programText() });
}
function clearConsole(): void {
  consoleModel.consoleBanner();
}
function load(text: string, name: string): void {
  loading = true;
  setProgram(text);
  loading = false;
  setFileName(name);
  keepProgram();
  runState = RS.Reset;
  send({ type: 'load', program: programText() });
}
function openFile(): void {
  $<HTMLInputElement>('open-file').click();
}
async function fileChosen(input: HTMLInputElement): Promise<void> {
  const file = input.files?.[0];
  input.value = '';
  if (!file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  load(bytesToLatin1(bytes), file.name);
}
function download(): void {
  // 8-bit bytes as they are in the editor, CR LF line ends.
  const blob = new Blob([latin1ToBytes(programText())], { type: 'application/octet-stream' });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = /\.bas$/i.test(fileName) ? fileName : fileName + '.bas';
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}
async function share(): Promise<void> {
  const link = await shareLink(programText(), location.href);
  history.replaceState(null, '', link);
  let copied = false;
  try {
    await navigator.clipboard.writeText(link);
    copied = true;
  } catch {
    // no clipboard (a page served over plain HTTP from another host): the link is shown to copy
  }
  await messageBox(copied ? 'The link to this program is copied:' : 'The link to this program:', ['OK'], link);
}

// --- messages from the worker -----------------------------------------------
function fromWorker(m: FromWorker): void {
  switch (m.type) {
    case 'state':
      runState = m.state;
      $('state').textContent = RUN_STATE_TEXT[m.state] ?? 'Unknown';
      document.body.dataset.state = RUN_STATE_TEXT[m.state] ?? 'Unknown';
      if (m.state === RS.Running || m.state === RS.Modified || m.state === RS.Reset)
        view.dispatch({ effects: setRunLine.of(null) });
      break;
    case 'console':
      consoleModel.write(m.text);
      break;
    case 'line': {
      const line = view.state.doc.line(Math.min(m.line + 1, view.state.doc.lines));
      view.dispatch({
        selection: { anchor: line.from, head: line.to },
        effects: [setRunLine.of(m.line), EditorView.scrollIntoView(line.from, { y: 'center' })],
      });
      break;
    }
    case 'variables':
      showVariables(m.values);
      break;
    case 'lamp':
      lamp(m.n, m.on);
      break;
    case 'selectAdc':
      $('adc1').classList.toggle('selected', !m.adc2);
      $('adc2').classList.toggle('selected', m.adc2);
      $('adc1').classList.add('chosen');
      $('adc2').classList.add('chosen');
      break;
    case 'adcText':
      $<HTMLInputElement>(m.adc2 ? 'adc2' : 'adc1').value = m.text;
      break;
    case 'dac':
      $<HTMLInputElement>('dac').value = String(m.value).padStart(5, ' ');
      break;
    case 'rxCleared':
      $<HTMLInputElement>('rx').checked = false;
      break;
    case 'inputRequest':
      showInputDialog(m.kind);
      break;
    case 'error':
      $('error').textContent = m.text;
      break;
    case 'finished':
      send({ type: 'reload', program: programText() });
      break;
    case 'ready':
      break;
  }
}

// A link that carries a program: it replaces the editor's program, after
// asking when the browser keeps another one. Returns whether it was taken.
async function openSharedLink(): Promise<boolean> {
  const shared = await programFromFragment(location.hash);
  if (shared === null) return false;
  history.replaceState(null, '', location.href.replace(/#.*$/, ''));
  const current = programText();
  const differs = current.trim() !== '' && current !== shared.replace(/\r?\n|\r/g, '\r\n');
  const answer = differs
    ? await messageBox('This link carries a program. Replace the program kept in this browser with it?', ['Replace', 'Keep mine'])
    : 'Replace';
  if (answer !== 'Replace') return false;
  load(shared, 'Shared.bas');
  return true;
}

// --- start-up ---------------------------------------------------------------
async function start(): Promise<void> {
  const tools = (await createTools()) as Tools;
  const theme = highlighterTheme(tools);
  const style = document.createElement('style');
  style.textContent =
    theme.rules +
    `#editor .cm-editor{color:${theme.editorText};background:${theme.editorBackground};}` +
    `#editor .cm-cursor{border-left-color:${theme.editorText};}`;
  document.head.appendChild(style);

  view = new EditorView({
    parent: $('editor'),
    state: EditorState.create({
      doc: '',
      extensions: [
        lineNumbers(),
        editHistory(),
        drawSelection(),
        runLineField,
        basicHighlighter(tools),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        EditorView.domEventHandlers({
          keydown: (e) => {
            if (!['F2', 'F4', 'F8', 'F9'].includes(e.key)) editorKey();
            return false;
          },
        }),
        EditorView.updateListener.of((u) => {
          if (!u.docChanged) return;
          keepProgram();
          if (!loading) editorKey();
        }),
      ],
    }),
  });

  buildGrid(tools);
  consoleModel.startupBanner(INTERPRETER_VERSION);
  requestAnimationFrame(drawConsole);
  worker.onmessage = (e: MessageEvent<FromWorker>) => fromWorker(e.data);

  // Window-wide keys, the editor included.
  document.addEventListener(
    'keydown',
    (e) => {
      if (inputKind === 'key') {
        // A key request takes the next key that gives a character.
        e.preventDefault();
        e.stopPropagation();
        let code = -1;
        if (e.ctrlKey && (e.key === 'c' || e.key === 'C')) code = 3;
        else if (e.key === 'Enter') code = 13;
        else if (e.key === 'Escape') code = 27;
        else if (e.key === 'Tab') code = 9;
        else if (e.key === 'Backspace') code = 8;
        else if (e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey && e.key.charCodeAt(0) < 256) code = e.key.charCodeAt(0);
        if (code < 0) return;
        closeInputDialog();
        send({ type: 'keyReply', key: code === 3 ? -1 : code });
        return;
      }
      if (inputKind === 'line') return;
      const commands: Record<string, () => void> = { F9: run, F8: step, F4: reset, F2: stop };
      const command = commands[e.key];
      if (command && !e.ctrlKey && !e.altKey && !e.shiftKey) {
        e.preventDefault();
        e.stopPropagation();
        command();
      }
    },
    true,
  );

  $('b-open').onclick = openFile;
  $('b-save').onclick = download;
  $('b-run').onclick = run;
  $('b-step').onclick = step;
  $('b-reset').onclick = reset;
  $('b-stop').onclick = stop;
  $('b-clear').onclick = clearConsole;
  $('b-share').onclick = () => void share();
  $<HTMLInputElement>('open-file').onchange = (e) => void fileChosen(e.target as HTMLInputElement);
  $('input-accept').onclick = acceptLine;
  $('input-cancel').onclick = () => {
    closeInputDialog();
    send({ type: 'lineReply', text: null });
  };
  $('input-field').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      acceptLine();
    }
  });
  // The input dialog has no close box, and Escape does not close it.
  $('input-dialog').addEventListener('cancel', (e) => e.preventDefault());
  for (let n = 1; n <= 4; ++n) {
    const box = $<HTMLInputElement>(`in${n}`);
    box.onchange = () => send({ type: 'input', n, on: box.checked });
  }
  const rx = $<HTMLInputElement>('rx');
  rx.onchange = () => send({ type: 'input', n: 126, on: rx.checked });
  for (const [id, adc2] of [['adc1', false], ['adc2', true]] as const) {
    const field = $<HTMLInputElement>(id);
    field.oninput = () => send({ type: 'adc', adc2, text: field.value });
  }

  // The kept program, then a shared one (asking before it replaces another).
  const kept = localStorage.getItem(STORAGE_PROGRAM);
  if (kept !== null && kept !== '') load(kept, localStorage.getItem(STORAGE_NAME) ?? 'NoName.Bas');
  else setFileName('NoName.Bas');
  await openSharedLink();
  // A link pasted into this tab changes only the fragment.
  window.addEventListener('hashchange', () => void openSharedLink());
  document.body.dataset.ready = '1';
}

void start();
