// The workbench page: the editor, the tool strip, the board, the console,
// the variables grid, the input dialog and the status line. The interpreter
// and the run states live in the worker (worker.ts); this thread shows what
// it reports and sends it the commands.
import { defaultKeymap, history as editHistory, historyKeymap } from '@codemirror/commands';
import { Compartment, EditorState, RangeSet, StateEffect, StateField } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, GutterMarker, drawSelection, gutter, keymap, lineNumbers } from '@codemirror/view';
import { ConsoleView } from './console';
import { early, loadTools } from './early';
import { basicHighlighter, type Tools } from './highlight';
import { RS, RUN_STATE_TEXT, type FromWorker, type Snapshot, type ToWorker } from './protocol';
import { EXAMPLES, FIRST_EXAMPLE } from './examples';
import { ProgramStore } from './programStore';
import { bytesToLatin1, latin1ToBytes, programFromFragment, shareLink } from './share';
import { DEBUG_COMMANDS, DebugPanels, optionsField } from './debugPanels';

const store = new ProgramStore();

const $ = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;

// --- dialogs -----------------------------------------------------------------
// A message box with the given buttons; resolves with the button chosen.
// `preferred` is the button that has the focus (Enter takes it) and the
// answer of Escape: the safe choice.
function messageBox(text: string, buttons: string[], field?: string, preferred?: string): Promise<string> {
  const dialog = $<HTMLDialogElement>('message-dialog');
  $('message-text').textContent = text;
  const input = $<HTMLInputElement>('message-field');
  input.hidden = field === undefined;
  input.value = field ?? '';
  const row = $('message-buttons');
  row.replaceChildren();
  const safe = preferred ?? buttons[buttons.length - 1];
  return new Promise((resolve) => {
    let focus: HTMLButtonElement | null = null;
    for (const b of buttons) {
      const button = document.createElement('button');
      button.textContent = b;
      button.onclick = () => {
        dialog.oncancel = null;
        dialog.close();
        resolve(b);
      };
      if (b === safe) focus = button;
      row.appendChild(button);
    }
    dialog.oncancel = (e) => {
      e.preventDefault();
      dialog.oncancel = null;
      dialog.close();
      resolve(safe);
    };
    dialog.showModal();
    if (field !== undefined) input.select();
    else focus?.focus();
  });
}

// --- the worker ------------------------------------------------------------
// Started at the top of the page (early.ts); messages sent before it is
// ready wait in the worker until it is.
const worker = early().worker;
// The messages the worker carries out one after the other as commands.
const COMMANDS = new Set(['run', 'step', 'stop', 'reset', 'edit', 'load', 'finished', 'runTo', 'animate',
  'breakpoints', 'stepBack', 'reverseContinue', 'seek', ...DEBUG_COMMANDS]);
let commandsSent = 0;
function send(message: ToWorker): void {
  if (COMMANDS.has(message.type)) {
    ++commandsSent;
    // Not settled until a snapshot says the worker carried this command out:
    // one already on its way describes the run from before it.
    document.body.dataset.settled = '0';
  }
  worker.postMessage(message);
}
let runState: number = RS.Idle;
// The page showed a state of its own (Modified at the first key) after
// this many commands: snapshots from before the worker carried them out
// do not take it back.
let ownStateAt = 0;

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

// Breakpoints: a mark in the gutter (a click there, or Ctrl+B at the
// caret's line); they move with the text as it is edited.
class BreakpointMarker extends GutterMarker {
  toDOM(): Node {
    const dot = document.createElement('span');
    dot.className = 'breakpoint';
    dot.textContent = '\u25cf';
    return dot;
  }
}
const breakpointMarker = new BreakpointMarker();
const toggleBreakpointAt = StateEffect.define<number>(); // a line's start
const breakpointField = StateField.define<RangeSet<GutterMarker>>({
  create: () => RangeSet.empty,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(toggleBreakpointAt)) continue;
      let on = false;
      set.between(e.value, e.value, () => {
        on = true;
      });
      set = on
        ? set.update({ filter: (from) => from !== e.value })
        : set.update({ add: [breakpointMarker.range(e.value)] });
    }
    return set;
  },
});
function breakpointLines(state: EditorState): number[] {
  const lines: number[] = [];
  const cursor = state.field(breakpointField).iter();
  for (; cursor.value; cursor.next()) lines.push(state.doc.lineAt(cursor.from).number - 1);
  return [...new Set(lines)];
}
let sentBreakpoints = '';
function syncBreakpoints(): void {
  const lines = breakpointLines(view.state);
  const options = debug.breakpointOptions(view.state, lines);
  const key = lines.join(',') + JSON.stringify(options);
  if (key === sentBreakpoints) return;
  sentBreakpoints = key;
  send({ type: 'breakpoints', lines, options });
}
function hasBreakpoint(line: number): boolean {
  return breakpointLines(view.state).includes(line);
}
function toggleBreakpoint(line: number): void {
  const effects = [toggleBreakpointAt.of(view.state.doc.line(line + 1).from)];
  if (hasBreakpoint(line)) effects.push(debug.dropOptions(line));
  view.dispatch({ effects });
  syncBreakpoints();
}
const breakpointGutter = [
  breakpointField,
  optionsField,
  gutter({
    class: 'cm-breakpoints',
    renderEmptyElements: true, // every line can take a click
    // The dot, and over it the sign of its options' kind.
    markers: (v) => [v.state.field(breakpointField), v.state.field(optionsField)],
    domEventHandlers: {
      mousedown(v, block, e) {
        if ((e as MouseEvent).button !== 0) return false;
        toggleBreakpoint(v.state.doc.lineAt(block.from).number - 1);
        return true;
      },
      contextmenu(v, block, e) {
        e.preventDefault();
        debug.lineMenu(v.state.doc.lineAt(block.from).number - 1, (e as MouseEvent).clientX, (e as MouseEvent).clientY);
        return true;
      },
    },
  }),
];

let view: EditorView;
let debug: DebugPanels;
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
}

// The text as it was last opened or saved (downloaded); null when that is
// not known (a program kept with changes): it counts as changed.
let savedText: string | null = '';
function changedSinceSaved(): boolean {
  return programText() !== savedText;
}

// The editor's text is kept for this tab a moment after each change.
let saveTimer: ReturnType<typeof setTimeout> | null = null;
function keepProgram(): void {
  if (saveTimer) clearTimeout(saveTimer);
  saveTimer = setTimeout(keepNow, 200);
}
function keepNow(): void {
  if (saveTimer) clearTimeout(saveTimer);
  saveTimer = null;
  store.keep(fileName, programText(), changedSinceSaved());
  showStorageProblem();
}
function showStorageProblem(): void {
  if (store.problem !== null) showPageNote(store.problem);
}
// The page's own messages (what was kept where, storage), under the status line.
function showPageNote(text: string): void {
  $('page-note').textContent = text;
}

// Any key in the editor (the first one after a load or a run) ends the run:
// the state becomes Modified. Changes that come without a key (a paste with
// the mouse, a drop) count the same.
let loading = false;
function editorKey(): void {
  if (runState !== RS.Modified) {
    showState(RS.Modified);
    send({ type: 'edit' });
    ownStateAt = commandsSent;
  }
}
function showState(state: number): void {
  runState = state;
  $('state').textContent = RUN_STATE_TEXT[state] ?? 'Unknown';
  document.body.dataset.state = RUN_STATE_TEXT[state] ?? 'Unknown';
}

// --- the status line's notices ---------------------------------------------
function showNotice(text: string): void {
  $('notice').textContent = text;
}

// --- the frames ---------------------------------------------------------------
// Once per animation frame the page asks the worker what changed since it
// last drew (one question at a time: a busy worker is not flooded).
const consoleView = new ConsoleView($<HTMLPreElement>('console'), $('console-note'));
let asked = false;
function frame(): void {
  if (!asked) {
    asked = true;
    const want = consoleView.wanted();
    send({ type: 'frame', first: want.first, rows: want.rows, follow: want.follow });
  }
  requestAnimationFrame(frame);
}

// --- the variables grid -----------------------------------------------------
let gridEditText = '';
let gridEditRow = 0;
const gridCells: HTMLInputElement[] = [];
function buildGrid(): void {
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
      if (e.key === 'Escape') {
        // The edit is dropped, and Enter stores nothing until the next one.
        e.preventDefault();
        input.value = String(shownValues[r]);
        gridEditText = '';
        gridEditRow = -1;
        return;
      }
      if (e.key !== 'Enter') return;
      e.preventDefault();
      if (gridEditRow < 0) return;
      void commitGridEdit();
    });
    cell.appendChild(input);
    tr.append(label, cell);
    body.appendChild(tr);
    gridCells.push(input);
  }
}
// Enter stores the text last typed into the row last edited, converted as
// the workbench converts it; a text that does not convert shows the error.
async function commitGridEdit(): Promise<void> {
  const text = gridEditText;
  const row = gridEditRow;
  let tools: Tools;
  try {
    tools = await loadTools<Tools>();
  } catch {
    void messageBox('The value cannot be converted: the page could not load its tools. Reload the page.', ['OK']);
    return;
  }
  const buffer = tools._tools_text_buffer();
  const bytes = latin1ToBytes(text).subarray(0, 60000);
  tools.HEAPU8.set(bytes, buffer);
  tools.HEAPU8[buffer + bytes.length] = 0;
  const valueAt = buffer + 60004;
  if (tools._tools_convert(bytes.length, valueAt)) {
    const value = tools.HEAP32[valueAt >> 2];
    send({ type: 'setVariable', index: row, value: ((value << 16) >> 16) });
  } else {
    const end = tools.HEAPU8.indexOf(0, buffer);
    void messageBox(bytesToLatin1(tools.HEAPU8.subarray(buffer, end)), ['OK']);
  }
}
// The values shown; a value that differs from the one shown before is
// marked until the values are shown again, so each pause shows what
// changed since the last one. A new run drops the marks.
const shownValues: number[] = Array(26).fill(0);
function showVariables(values: number[], cleared: boolean): void {
  const differs = values.some((v, i) => v !== shownValues[i]);
  values.forEach((v, i) => {
    const cell = gridCells[i];
    if (differs || cleared) cell.classList.toggle('changed', !cleared && v !== shownValues[i]);
    if (document.activeElement !== cell || v !== shownValues[i]) cell.value = String(v);
    shownValues[i] = v;
  });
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
  send({ type: 'clearConsole' });
}
function stepBack(): void {
  send({ type: 'stepBack' });
}
function reverseContinue(): void {
  send({ type: 'reverseContinue' });
}
function cursorLine(): number {
  return view.state.doc.lineAt(view.state.selection.main.head).number - 1;
}
function runToCursor(): void {
  send({ type: 'runTo', line: cursorLine(), program: programText() });
}
function animate(): void {
  send({ type: 'animate', program: programText() });
}
// A program opened (a file, a link, an example, a recent one): `keep` keeps
// it for this tab at once, so a reload finds it.
function load(text: string, name: string, keep = true): void {
  loading = true;
  setProgram(text);
  loading = false;
  setFileName(name);
  savedText = programText();
  if (keep) keepNow();
  runState = RS.Reset;
  send({ type: 'load', program: programText() });
}
// Before the editor's text is replaced: the desktop's question when it
// changed since it was last saved. Save downloads it. Either way the text
// stays in File > Recent. Resolves false when the user cancelled.
async function askToKeepChanges(): Promise<boolean> {
  if (!changedSinceSaved() || programText() === '') return true;
  const answer = await messageBox(
    'The program has changed since it was last saved.\nDo you want to save the changes?',
    ['Save', 'Discard', 'Cancel'],
    undefined,
    'Save',
  );
  if (answer === 'Cancel') return false;
  if (answer === 'Save') download();
  return true;
}
// This tab goes on with another program; the one it had stays a recent one.
function openInstead(text: string, name: string): void {
  keepNow();
  store.startNew();
  load(text, name);
  $('hint').hidden = true;
}
async function openFile(): Promise<void> {
  if (!(await askToKeepChanges())) return;
  $<HTMLInputElement>('open-file').click();
}
async function newFile(): Promise<void> {
  if (!(await askToKeepChanges())) return;
  openInstead('', 'NoName.Bas');
}
async function fileChosen(input: HTMLInputElement): Promise<void> {
  const file = input.files?.[0];
  input.value = '';
  if (!file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  openInstead(bytesToLatin1(bytes), file.name);
}

// --- the File menu ------------------------------------------------------------
const fileMenu = $('file-menu');
function menuItem(text: string, action: () => void, title?: string): HTMLButtonElement {
  const item = document.createElement('button');
  item.setAttribute('role', 'menuitem');
  item.tabIndex = -1;
  item.textContent = text;
  if (title) item.title = title;
  item.onclick = () => {
    closeMenu(false);
    action();
  };
  return item;
}
function menuGroup(label: string, items: HTMLElement[]): HTMLElement {
  const group = document.createElement('div');
  group.setAttribute('role', 'group');
  group.setAttribute('aria-label', label);
  const heading = document.createElement('div');
  heading.className = 'menu-label';
  heading.setAttribute('aria-hidden', 'true');
  heading.textContent = label;
  group.append(heading, ...items);
  return group;
}
function openMenu(): void {
  const recent: HTMLElement[] = [];
  const seen = new Set<string>();
  for (const p of store.recent()) {
    if (p.id === store.id || seen.has(p.name + '\0' + p.text)) continue;
    seen.add(p.name + '\0' + p.text);
    const first = p.text.split(/\r\n|\n|\r/, 1)[0].slice(0, 40);
    recent.push(menuItem(`${p.name}: ${first}`, () => void openRecent(p.text, p.name), new Date(p.time).toLocaleString()));
  }
  if (recent.length === 0) {
    const none = document.createElement('div');
    none.className = 'menu-label';
    none.textContent = store.problem !== null ? '(programs are not kept)' : '(none yet)';
    recent.push(none);
  }
  const examples = EXAMPLES.map((e) => menuItem(e.name, () => void openExample(e.name)));
  fileMenu.replaceChildren(
    menuItem('New', () => void newFile()),
    menuItem('Open...', () => void openFile()),
    menuItem('Save', download),
    menuGroup('Recent', recent),
    menuGroup('Examples', examples),
  );
  fileMenu.hidden = false;
  $('m-file').setAttribute('aria-expanded', 'true');
  fileMenu.querySelector<HTMLElement>('[role=menuitem]')?.focus();
}
function closeMenu(refocus: boolean): void {
  if (fileMenu.hidden) return;
  fileMenu.hidden = true;
  $('m-file').setAttribute('aria-expanded', 'false');
  if (refocus) $('m-file').focus();
}
function menuKey(e: KeyboardEvent): void {
  const items = [...fileMenu.querySelectorAll<HTMLElement>('[role=menuitem]')];
  const at = items.indexOf(document.activeElement as HTMLElement);
  if (e.key === 'Escape') closeMenu(true);
  else if (e.key === 'ArrowDown') items[(at + 1) % items.length]?.focus();
  else if (e.key === 'ArrowUp') items[(at - 1 + items.length) % items.length]?.focus();
  else if (e.key === 'Home') items[0]?.focus();
  else if (e.key === 'End') items[items.length - 1]?.focus();
  else if (e.key === 'Tab') closeMenu(false);
  else return;
  if (e.key !== 'Tab') e.preventDefault();
}
async function openRecent(text: string, name: string): Promise<void> {
  if (!(await askToKeepChanges())) return;
  openInstead(text, name);
}
async function openExample(name: string): Promise<void> {
  const example = EXAMPLES.find((e) => e.name === name);
  if (!example || !(await askToKeepChanges())) return;
  openInstead(example.text, example.name);
}
function download(): void {
  // 8-bit bytes as they are in the editor, CR LF line ends.
  const blob = new Blob([latin1ToBytes(programText())], { type: 'application/octet-stream' });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = /\.bas$/i.test(fileName) ? fileName : fileName + '.bas';
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  savedText = programText();
  keepNow();
}
async function share(): Promise<void> {
  // The link is copied, not put in the address bar: a reload then shows the
  // tab's newer text, not the program as it was shared.
  const link = await shareLink(programText(), location.href);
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
let replayNoticeShown = false;
let futuresDropped = 0;
let lastRxCleared = 0;
let lastLine = -2;
// Every command sent has been carried out, its continuations too: what the
// snapshot shows is where the commands left the run.
function settledBy(m: Snapshot): boolean {
  return m.executed === commandsSent && !m.busy;
}
function showSnapshot(m: Snapshot): void {
  if (m.executed >= ownStateAt) showState(m.state);
  document.body.dataset.settled = settledBy(m) ? '1' : '0'; // for the tests
  document.body.dataset.paused = m.paused ? '1' : '0';
  const v = m.view;
  if (v) {
    showVariables(v.values, v.cleared);
    $('error').textContent = v.error;
    if (v.line !== lastLine) {
      lastLine = v.line;
      if (v.line < 0) view.dispatch({ effects: setRunLine.of(null) });
      else {
        const line = view.state.doc.line(Math.min(v.line + 1, view.state.doc.lines));
        view.dispatch({
          selection: { anchor: line.from, head: line.to },
          effects: [setRunLine.of(v.line), EditorView.scrollIntoView(line.from, { y: 'center' })],
        });
      }
    }
  }
  if (m.state === RS.Running && lastLine >= 0) {
    lastLine = -1;
    view.dispatch({ effects: setRunLine.of(null) });
  }
  const b = m.board;
  if (b) {
    for (let n = 1; n <= 4; ++n) {
      const on = (b.lamps & (1 << (n - 1))) !== 0;
      const lamp = $(`lamp${n}`);
      if (lamp.classList.contains('on') === on) continue;
      lamp.classList.toggle('on', on);
      lamp.setAttribute('aria-checked', String(on));
    }
    $<HTMLInputElement>('dac').value = String(b.dac).padStart(5, ' ');
    if (b.adcSelect >= 0) {
      $('adc1').classList.toggle('selected', b.adcSelect === 0);
      $('adc2').classList.toggle('selected', b.adcSelect === 1);
      $('adc1').setAttribute('aria-current', String(b.adcSelect === 0));
      $('adc2').setAttribute('aria-current', String(b.adcSelect === 1));
      $('adc1').classList.add('chosen');
      $('adc2').classList.add('chosen');
    }
    for (const [i, id] of [[0, 'adc1'], [1, 'adc2']] as const) {
      const field = $<HTMLInputElement>(id);
      if (document.activeElement !== field && field.value !== b.adc[i]) field.value = b.adc[i];
    }
    if (b.rxCleared !== lastRxCleared) {
      lastRxCleared = b.rxCleared;
      $<HTMLInputElement>('rx').checked = false;
    }
  }
  if (m.notice !== undefined) showNotice(m.notice);
  const pauseText = debug.show(m);
  if (pauseText !== null) showNotice(pauseText);
  // The replayed past, and a change made in it, said in the status line.
  if (m.replaying !== replayNoticeShown) {
    replayNoticeShown = m.replaying;
    // A notice of the same moment (where a value was set) says more.
    if (m.replaying) {
      if (!m.notice) showNotice('In the past: recorded values are replayed up to the present');
    }
    else if ($('notice').textContent!.startsWith('In the past:')) showNotice('');
  }
  if (m.futuresDropped !== futuresDropped) {
    futuresDropped = m.futuresDropped;
    replayNoticeShown = false;
    showNotice('Changed in the past: the recorded future was dropped, now live');
  }
  historyBar.show(m);
  consoleView.show(m.consoleCount, m.consoleDropped, m.console);
}

function fromWorker(m: FromWorker): void {
  switch (m.type) {
    case 'snapshot':
      asked = false;
      keepForOffline();
      showSnapshot(m);
      break;
    case 'inputRequest':
      showInputDialog(m.kind);
      break;
    case 'finished':
      send({ type: 'finished', run: m.run, program: programText() });
      break;
    case 'ready':
      break;
  }
}

// --- the history bar ------------------------------------------------------------
// A slider over the recorded statements of a run that stands still; moving
// it moves the run there.
const historyBar = {
  slider: $<HTMLInputElement>('history'),
  text: $('history-text'),
  dragging: false,
  show(m: Snapshot): void {
    if (m.travel === 1) {
      this.slider.disabled = false;
      if (!this.dragging) {
        this.slider.min = String(m.first);
        this.slider.max = String(m.end);
        this.slider.value = String(m.position);
      }
      this.text.textContent = `statement ${m.position} of ${m.end}`;
    } else if (settledBy(m)) {
      // Only once every command sent is carried out: a seek passes through
      // moments where the history cannot be moved in, and disabling the
      // slider then would take the keyboard's focus away from it.
      this.slider.disabled = true;
      this.text.textContent =
        m.travel === 2 ? 'running: pause to move in the history' : m.recording ? 'no recorded run' : 'recording is off';
    }
  },
};

// A link that carries a program opens it. When the editor holds a program of
// this tab's own, the page asks first, keeping the program in the editor as
// the default; the one that gives way stays in File > Recent. A link that is
// damaged or too large says so and changes nothing. The address bar drops the
// program once it is read, so a reload shows the tab's own text.
async function openSharedLink(): Promise<boolean> {
  const link = await programFromFragment(location.hash);
  if (link === null) return false;
  history.replaceState(null, '', location.href.replace(/#.*$/, ''));
  if ('error' in link) {
    await messageBox(`${link.error} It was not opened; the program in the editor stays as it was.`, ['OK']);
    return false;
  }
  const shared = link.program;
  const current = programText();
  if (current === shared.replace(/\r\n|\n|\r/g, '\r\n')) return false;
  if (saveTimer) keepNow();
  const mine = current.trim() !== '' && store.own() !== null;
  if (mine) {
    const answer = await messageBox(
      'This link carries a program. Open it in place of the program in the editor? Yours stays in File > Recent.',
      ['Replace', 'Keep mine'],
      undefined,
      'Keep mine',
    );
    if (answer !== 'Replace') {
      store.keepAside('Shared.bas', shared);
      showPageNote("The link's program is kept in File > Recent.");
      showStorageProblem();
      return false;
    }
  }
  openInstead(shared, 'Shared.bas');
  if (mine) showPageNote('Your program is kept in File > Recent.');
  showStorageProblem();
  return true;
}

// --- help and the narrow screen's views -----------------------------------------
function showHelp(): void {
  const help = $<HTMLDialogElement>('help-dialog');
  if (!help.open) help.showModal();
}
// On a narrow screen the editor, the board, the console and the variables
// take the same place in turn (style.css shows the one named here).
function showView(name: string): void {
  $('workbench').dataset.view = name;
  for (const button of document.querySelectorAll<HTMLButtonElement>('#views button')) {
    button.setAttribute('aria-pressed', String(button.dataset.view === name));
  }
}

// The page's files are kept by a service worker (sw.js), so a later visit
// works without a network. Where there is none (a page opened from a file,
// a browser that has it switched off) the page works as before. It is
// registered once the worker has answered: its first download of the
// page's files would otherwise share the network with the worker's.
let keptForOffline = false;
function keepForOffline(): void {
  if (keptForOffline) return;
  keptForOffline = true;
  navigator.serviceWorker?.register('sw.js').catch(() => {});
}

// --- start-up ---------------------------------------------------------------
async function start(): Promise<void> {
  // The colours are the style sheet's; the scanner that marks the tokens
  // joins the editor when it has arrived.
  const highlighting = new Compartment();
  view = new EditorView({
    parent: $('editor'),
    state: EditorState.create({
      doc: '',
      extensions: [
        breakpointGutter,
        lineNumbers(),
        editHistory(),
        drawSelection(),
        runLineField,
        highlighting.of([]),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        EditorView.contentAttributes.of({ 'aria-label': 'Program' }),
        EditorView.domEventHandlers({
          contextmenu: (e, v) => {
            e.preventDefault();
            const at = v.posAtCoords({ x: e.clientX, y: e.clientY });
            debug.lineMenu(at === null ? cursorLine() : v.state.doc.lineAt(at).number - 1, e.clientX, e.clientY);
            return true;
          },
          keydown: (e) => {
            // Keys that change nothing keep a pause, as in the desktop's
            // editor: the run keys, Tab (which leaves the editor), a
            // modifier alone and a combination with Ctrl (one that edits,
            // such as a paste, is seen as a change of the text).
            const keeps =
              ['F2', 'F4', 'F8', 'F9', 'F10', 'F11', 'ContextMenu', 'Tab', 'Shift', 'Control', 'Alt', 'Meta', 'CapsLock'].includes(e.key) ||
              e.ctrlKey || e.metaKey || e.altKey;
            if (!keeps) editorKey();
            return false;
          },
        }),
        EditorView.updateListener.of((u) => {
          if (!u.docChanged) return;
          syncBreakpoints(); // marks on lines that went or moved
          if (!loading) {
            keepProgram();
            editorKey();
            $('hint').hidden = true;
          }
        }),
      ],
    }),
  });

  buildGrid();
  debug = new DebugPanels({ send, view: () => view, programText, cursorLine, hasBreakpoint, toggleBreakpoint, syncBreakpoints });
  requestAnimationFrame(frame);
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
      // The workbench's keys.
      const plain: Record<string, () => void> = { F9: run, F8: step, F4: reset, F2: stop, F1: showHelp, ...debug.plainKeys };
      const shifted: Record<string, () => void> = { F8: stepBack, F9: reverseContinue, ...debug.shiftedKeys };
      const control: Record<string, () => void> = {
        F8: runToCursor,
        F9: animate,
        b: () => toggleBreakpoint(cursorLine()),
        B: () => toggleBreakpoint(cursorLine()),
      };
      let command: (() => void) | undefined;
      if (!e.altKey && !e.metaKey) {
        if (e.ctrlKey && !e.shiftKey) command = control[e.key];
        else if (e.ctrlKey && e.shiftKey) command = debug.controlShiftKeys[e.key];
        else if (e.shiftKey && !e.ctrlKey) command = shifted[e.key];
        else if (!e.ctrlKey && !e.shiftKey) command = plain[e.key];
      }
      if (command) {
        e.preventDefault();
        e.stopPropagation();
        command();
      }
    },
    true,
  );

  $('b-open').onclick = () => void openFile();
  $('m-help').onclick = showHelp;
  $('help-close').onclick = () => $<HTMLDialogElement>('help-dialog').close();
  for (const button of document.querySelectorAll<HTMLButtonElement>('#views button')) {
    button.onclick = () => showView(button.dataset.view!);
  }
  $('m-file').onclick = () => (fileMenu.hidden ? openMenu() : closeMenu(true));
  fileMenu.addEventListener('keydown', menuKey);
  document.addEventListener('pointerdown', (e) => {
    if (!fileMenu.contains(e.target as Node) && e.target !== $('m-file')) closeMenu(false);
  });
  $('b-save').onclick = download;
  $('b-run').onclick = run;
  $('b-step').onclick = step;
  $('b-reset').onclick = reset;
  $('b-stop').onclick = stop;
  $('b-clear').onclick = clearConsole;
  $('b-share').onclick = () => void share();
  $('b-back').onclick = stepBack;
  $('b-reverse').onclick = reverseContinue;
  historyBar.slider.addEventListener('pointerdown', () => (historyBar.dragging = true));
  historyBar.slider.addEventListener('change', () => {
    historyBar.dragging = false;
    send({ type: 'seek', position: Number(historyBar.slider.value) });
  });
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

  // This tab's program after a reload; in a new tab the newest kept one (a
  // copy: the tab keeps it under its own key once it is changed); on a
  // first visit the blink example with a hint. Then a shared one.
  const own = store.reloaded ? store.own() : null;
  const newest = store.recent()[0];
  if (own) {
    load(own.text, own.name, false);
    if (own.changed) savedText = null;
  } else if (newest) {
    load(newest.text, newest.name, false);
  } else if (!store.visitedBefore && !location.hash.startsWith('#program=')) {
    load(FIRST_EXAMPLE.text, FIRST_EXAMPLE.name, false);
    $('hint').hidden = false;
  } else setFileName('NoName.Bas');
  showStorageProblem();
  await openSharedLink();
  // A link pasted into this tab changes only the fragment.
  window.addEventListener('hashchange', () => void openSharedLink());
  document.body.dataset.ready = '1';
  loadTools<Tools>()
    .then((t) => view.dispatch({ effects: highlighting.reconfigure(basicHighlighter(t)) }))
    .catch(() => {}); // the editor stays uncoloured
}

void start();
