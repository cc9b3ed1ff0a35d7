// The page's deeper debugging aids, shown from what the worker's core
// decides: Step over (F10), Step out (Shift+F11), Set next statement
// (Ctrl+Shift+F10), the Watches, Call stack and Log panels, breakpoint
// options (a condition, a hit count, a log message) from a line's menu, and
// the menus of the grid's variables, the lamps, the DAC and the RX bit
// ("Pause when this changes", "Go back to where this was set"). The panels
// are drawn from the frame's snapshot, never from a message per statement.
import { type EditorState, RangeSet, StateEffect, StateField } from '@codemirror/state';
import { type EditorView, GutterMarker } from '@codemirror/view';
import type { BreakpointOptions, DataTarget, DebugView, Snapshot, ToWorker } from './protocol';

// The commands among the messages (the page waits for the worker to carry them out).
export const DEBUG_COMMANDS = ['stepOver', 'stepOut', 'setNext', 'origin'];

type Options = { condition: string; hitCount: number; log: string };
const plain = (o: Options) => o.condition === '' && o.hitCount <= 0 && o.log === '';

// The gutter's sign of a breakpoint's kind, drawn over its dot: "?" for a
// condition, "#" for a hit count alone, a blue diamond for a logpoint.
class OptionsMarker extends GutterMarker {
  constructor(readonly options: Options) {
    super();
  }
  eq(other: OptionsMarker): boolean {
    const a = this.options, b = other.options;
    return a.condition === b.condition && a.hitCount === b.hitCount && a.log === b.log;
  }
  toDOM(): Node {
    const sign = document.createElement('span');
    const o = this.options;
    if (o.log !== '') {
      sign.className = 'bp-kind logpoint';
      sign.textContent = '\u25c6';
    } else {
      sign.className = 'bp-kind';
      sign.textContent = o.condition !== '' ? '?' : '#';
    }
    return sign;
  }
}

// The options of a line's breakpoint, at the line's start; they move with
// the text as the breakpoints do. null drops them.
export const setOptionsAt = StateEffect.define<{ at: number; options: Options | null }>();
export const optionsField = StateField.define<RangeSet<OptionsMarker>>({
  create: () => RangeSet.empty,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(setOptionsAt)) continue;
      const { at, options } = e.value;
      set = set.update({ filter: (from) => from !== at });
      if (options && !plain(options)) set = set.update({ add: [new OptionsMarker(options).range(at)] });
    }
    return set;
  },
});

function optionsAt(state: EditorState, line: number): Options {
  const at = state.doc.line(line + 1).from;
  let found: Options = { condition: '', hitCount: 0, log: '' };
  state.field(optionsField).between(at, at, (from, _to, marker) => {
    if (from === at) found = marker.options;
  });
  return found;
}

// What the page's main part lends the panels.
export type DebugHost = {
  send(message: ToWorker): void;
  view(): EditorView;
  programText(): string;
  cursorLine(): number;
  hasBreakpoint(line: number): boolean;
  toggleBreakpoint(line: number): void;
  syncBreakpoints(): void;
};

const WATCHES_KEY = 'orvale-simulator.watches';
const LOG_KEPT = 10000; // the newest log lines the panel keeps

function element<K extends keyof HTMLElementTagNameMap>(tag: K, props: Partial<HTMLElementTagNameMap[K]> = {}, ...children: Node[]) {
  const e = Object.assign(document.createElement(tag), props);
  e.append(...children);
  return e;
}

type MenuItem = { text: string; checked?: boolean; key?: string; action: () => void };

export class DebugPanels {
  private readonly panel: HTMLElement;
  private readonly stackList: HTMLElement;
  private readonly watchBody: HTMLElement;
  private readonly watchEntry: HTMLInputElement;
  private readonly log: HTMLElement;
  private readonly menu: HTMLElement;
  private readonly dialog: HTMLDialogElement;
  private watches: string[] = [];
  private logLines: string[] = [];
  private menuReturn: HTMLElement | null = null;
  private readonly dataBreakpoints = new Set<string>();

  constructor(private readonly host: DebugHost) {
    // Watches first: on a phone its field stays in view under the grid.
    this.watchEntry = element('input', { id: 'watch-entry', placeholder: 'Add a watch: an expression, then Enter', spellcheck: false });
    this.watchEntry.setAttribute('aria-label', 'Add a watch');
    this.watchEntry.setAttribute('autocomplete', 'off');
    this.watchBody = element('tbody', { id: 'watch-body' });
    const watchTable = element('table', { id: 'watch-table' }, this.watchBody);
    watchTable.setAttribute('aria-labelledby', 'watches-caption');
    this.stackList = element('ul', { id: 'stack-list' });
    this.stackList.setAttribute('aria-labelledby', 'stack-caption');
    this.log = element('pre', { id: 'log', tabIndex: 0 });
    this.log.setAttribute('role', 'log');
    this.log.setAttribute('aria-labelledby', 'log-caption');
    const caption = (id: string, text: string) => element('h2', { id, className: 'caption', textContent: text });
    this.panel = element(
      'div',
      { id: 'debug' },
      element('section', { className: 'watches' }, caption('watches-caption', 'Watches'), this.watchEntry,
        element('div', { className: 'scroll' }, watchTable)),
      element('section', { className: 'stack' }, caption('stack-caption', 'Call stack'),
        element('div', { className: 'scroll' }, this.stackList)),
      element('section', { className: 'log' }, caption('log-caption', 'Log'), this.log),
    );
    document.getElementById('workbench')!.appendChild(this.panel);

    this.menu = element('div', { id: 'debug-menu', hidden: true });
    this.menu.setAttribute('role', 'menu');
    document.getElementById('window')!.appendChild(this.menu);
    const field = element('input', { id: 'option-field', spellcheck: false });
    field.setAttribute('aria-labelledby', 'option-label');
    field.setAttribute('autocomplete', 'off');
    this.dialog = element('dialog', { id: 'option-dialog' },
      element('div', { className: 'caption', id: 'option-caption' }),
      element('p', { id: 'option-label' }),
      element('div', { className: 'buttons' },
        field,
        element('button', { id: 'option-ok', textContent: 'OK' }),
        element('button', { id: 'option-cancel', textContent: 'Cancel' })));
    this.dialog.setAttribute('aria-labelledby', 'option-caption');
    this.dialog.setAttribute('aria-describedby', 'option-label');
    document.body.appendChild(this.dialog);

    this.watchEntry.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      const text = this.watchEntry.value.trim();
      if (text === '') return;
      this.watchEntry.value = '';
      this.setWatches([...this.watches, text]);
    });
    this.menu.addEventListener('keydown', (e) => this.menuKey(e));
    this.menu.addEventListener('focusout', (e) => {
      if (!this.menu.contains(e.relatedTarget as Node)) this.closeMenu(false);
    });
    document.addEventListener('pointerdown', (e) => {
      if (!this.menu.hidden && !this.menu.contains(e.target as Node)) this.closeMenu(false);
    });
    this.offerDataMenus();
    this.setWatches(this.readWatches());
  }

  // --- the keys -------------------------------------------------------------
  readonly plainKeys: Record<string, () => void> = { F10: () => this.stepOver(), ContextMenu: () => this.menuForFocus() };
  readonly shiftedKeys: Record<string, () => void> = { F11: () => this.stepOut(), F10: () => this.menuForFocus() };
  readonly controlShiftKeys: Record<string, () => void> = { F10: () => this.setNext(this.host.cursorLine()) };

  stepOver(): void {
    this.host.send({ type: 'stepOver', program: this.host.programText() });
  }
  stepOut(): void {
    this.host.send({ type: 'stepOut' });
  }
  setNext(line: number): void {
    this.host.send({ type: 'setNext', line });
  }

  // --- breakpoint options ---------------------------------------------------
  // The options of the lines that have a breakpoint, for the worker.
  breakpointOptions(state: EditorState, lines: number[]): BreakpointOptions[] {
    const all: BreakpointOptions[] = [];
    for (const line of lines) {
      const o = optionsAt(state, line);
      if (!plain(o)) all.push({ line, ...o });
    }
    return all;
  }
  // A breakpoint that goes takes its options along.
  dropOptions(line: number): StateEffect<unknown> {
    return setOptionsAt.of({ at: this.host.view().state.doc.line(line + 1).from, options: null });
  }
  private setOptions(line: number, change: Partial<Options>): void {
    const view = this.host.view();
    const options = { ...optionsAt(view.state, line), ...change };
    // Options on a line without a breakpoint set one there.
    if (!this.host.hasBreakpoint(line)) this.host.toggleBreakpoint(line);
    view.dispatch({ effects: setOptionsAt.of({ at: view.state.doc.line(line + 1).from, options }) });
    this.host.syncBreakpoints();
    if (change.condition) this.host.send({ type: 'checkCondition', line, text: change.condition });
  }
  private async editOption(line: number, which: 'condition' | 'hitCount' | 'log'): Promise<void> {
    const now = optionsAt(this.host.view().state, line);
    const [title, label, value] =
      which === 'condition' ? ['Condition', 'Pause only when this holds (I=7, A>B):', now.condition]
        : which === 'hitCount' ? ['Hit count', 'Pause on the Nth pass (0: every pass):', String(now.hitCount)]
          : ['Log message', 'Log instead of pausing ("A=";A):', now.log];
    const text = await this.ask(title, label, value);
    if (text === null) return;
    if (which === 'hitCount') {
      const count = Number.parseInt(text, 10);
      this.setOptions(line, { hitCount: Number.isFinite(count) && count > 0 ? Math.min(count, 1000000000) : 0 });
    } else this.setOptions(line, { [which]: text.trim() });
  }
  // The option dialog: resolves with the text, or null when cancelled.
  private ask(title: string, label: string, value: string): Promise<string | null> {
    const dialog = this.dialog;
    document.getElementById('option-caption')!.textContent = title;
    document.getElementById('option-label')!.textContent = label;
    const field = document.getElementById('option-field') as HTMLInputElement;
    field.value = value;
    field.inputMode = title === 'Hit count' ? 'numeric' : 'text';
    return new Promise((resolve) => {
      const done = (answer: string | null) => {
        dialog.oncancel = null;
        field.onkeydown = null;
        dialog.close();
        resolve(answer);
      };
      (document.getElementById('option-ok') as HTMLButtonElement).onclick = () => done(field.value);
      (document.getElementById('option-cancel') as HTMLButtonElement).onclick = () => done(null);
      field.onkeydown = (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          done(field.value);
        }
      };
      dialog.oncancel = (e) => {
        e.preventDefault();
        done(null);
      };
      dialog.showModal();
      field.select();
    });
  }

  // --- the menus --------------------------------------------------------------
  // A program line's menu (the gutter's or the editor's right button, or
  // Shift+F10 in the editor).
  lineMenu(line: number, x: number, y: number): void {
    const o = optionsAt(this.host.view().state, line);
    this.openMenu(`Line ${line + 1}`, [
      { text: 'Set next statement', key: 'Ctrl+Shift+F10', action: () => this.setNext(line) },
      { text: this.host.hasBreakpoint(line) ? 'Remove breakpoint' : 'Add breakpoint', key: 'Ctrl+B', action: () => this.host.toggleBreakpoint(line) },
      { text: 'Condition...', checked: o.condition !== '', action: () => void this.editOption(line, 'condition') },
      { text: 'Hit count...', checked: o.hitCount > 0, action: () => void this.editOption(line, 'hitCount') },
      { text: 'Log message...', checked: o.log !== '', action: () => void this.editOption(line, 'log') },
    ], x, y);
  }
  private dataMenu(target: DataTarget, name: string, x: number, y: number): void {
    const key = `${target.kind}:${target.index}`;
    const on = this.dataBreakpoints.has(key);
    this.openMenu(name, [
      {
        text: 'Pause when this changes', checked: on, action: () => {
          if (on) this.dataBreakpoints.delete(key);
          else this.dataBreakpoints.add(key);
          this.host.send({ type: 'dataBreakpoint', target, on: !on });
        },
      },
      { text: 'Go back to where this was set', action: () => this.host.send({ type: 'origin', target }) },
    ], x, y);
  }
  // The values that have a menu: a variable's row of the grid, a lamp, the
  // DAC and the RX bit; the right button or Shift+F10 (the context menu
  // key) on them opens it.
  private dataTargetOf(e: Element | null): [DataTarget, string] | null {
    if (!(e instanceof HTMLElement)) return null;
    const label = e.getAttribute('aria-label') ?? '';
    const variable = /^Variable ([A-Z])$/.exec(label);
    if (variable) return [{ kind: 0, index: variable[1].charCodeAt(0) - 65 }, variable[1]];
    const lamp = /^lamp([1-4])$/.exec(e.id);
    if (lamp) return [{ kind: 1, index: Number(lamp[1]) }, `Lamp ${lamp[1]}`];
    if (e.id === 'dac') return [{ kind: 2, index: 0 }, 'DAC'];
    if (e.id === 'rx') return [{ kind: 3, index: 0 }, 'RX bit'];
    return null;
  }
  private offerDataMenus(): void {
    // The lamps take the focus so that their menu is reached by keyboard.
    for (let n = 1; n <= 4; ++n) document.getElementById(`lamp${n}`)!.tabIndex = 0;
    const offer = (root: HTMLElement) =>
      root.addEventListener('contextmenu', (e) => {
        const target = this.dataTargetOf((e.target as Element).closest('input, .lamp'));
        if (!target) return;
        e.preventDefault();
        this.dataMenu(target[0], target[1], e.clientX, e.clientY);
      });
    offer(document.getElementById('board')!);
    offer(document.getElementById('variables')!);
  }
  // Shift+F10 or the context menu key: the menu of what has the focus.
  menuForFocus(): void {
    const focus = document.activeElement as HTMLElement | null;
    if (!focus) return;
    const box = focus.getBoundingClientRect();
    const view = this.host.view();
    if (view.hasFocus) {
      const line = this.host.cursorLine();
      const at = view.coordsAtPos(view.state.selection.main.head);
      this.lineMenu(line, at ? at.left : box.left, at ? at.bottom : box.top);
      return;
    }
    const target = this.dataTargetOf(focus);
    if (target) this.dataMenu(target[0], target[1], box.left, box.bottom);
  }

  private openMenu(label: string, items: MenuItem[], x: number, y: number): void {
    this.menuReturn = document.activeElement as HTMLElement | null;
    this.menu.setAttribute('aria-label', label);
    this.menu.replaceChildren();
    for (const item of items) {
      const b = element('button', { tabIndex: -1 });
      b.setAttribute('role', item.checked === undefined ? 'menuitem' : 'menuitemcheckbox');
      if (item.checked !== undefined) b.setAttribute('aria-checked', String(item.checked));
      b.append(element('span', { className: 'check', textContent: item.checked ? '\u2713' : '' }), item.text);
      if (item.key) {
        b.append(element('span', { className: 'key', textContent: item.key }));
        b.setAttribute('aria-keyshortcuts', item.key.replace('Ctrl', 'Control'));
      }
      b.onclick = () => {
        this.closeMenu(true);
        item.action();
      };
      this.menu.appendChild(b);
    }
    this.menu.hidden = false;
    // Inside the window, wherever it was asked for.
    const r = this.menu.getBoundingClientRect();
    this.menu.style.left = `${Math.max(0, Math.min(x, innerWidth - r.width))}px`;
    this.menu.style.top = `${Math.max(0, Math.min(y, innerHeight - r.height))}px`;
    (this.menu.firstElementChild as HTMLElement).focus();
  }
  private closeMenu(refocus: boolean): void {
    if (this.menu.hidden) return;
    this.menu.hidden = true;
    this.menu.replaceChildren();
    if (refocus) this.menuReturn?.focus();
  }
  private menuKey(e: KeyboardEvent): void {
    const items = [...this.menu.querySelectorAll<HTMLElement>('[role^=menuitem]')];
    const i = items.indexOf(document.activeElement as HTMLElement);
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const next = (i + (e.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length;
      items[next].focus();
    } else if (e.key === 'Home' || e.key === 'End') {
      e.preventDefault();
      items[e.key === 'Home' ? 0 : items.length - 1].focus();
    } else if (e.key === 'Escape' || e.key === 'Tab') {
      e.preventDefault();
      e.stopPropagation();
      this.closeMenu(true);
    }
  }

  // --- the watches --------------------------------------------------------------
  // Kept in the browser's storage; where it is blocked they last as long as the page.
  private readWatches(): string[] {
    try {
      const list = JSON.parse(localStorage.getItem(WATCHES_KEY) ?? '[]');
      return Array.isArray(list) ? list.filter((w) => typeof w === 'string') : [];
    } catch {
      return [];
    }
  }
  private setWatches(list: string[]): void {
    this.watches = list;
    try {
      localStorage.setItem(WATCHES_KEY, JSON.stringify(list));
    } catch {
      // blocked or full storage: the page already says programs are not kept
    }
    this.watchBody.replaceChildren(
      ...list.map((w, i) => {
        const remove = element('button', { className: 'remove', textContent: '\u00d7', title: 'Remove watch' });
        remove.setAttribute('aria-label', `Remove watch ${w}`);
        remove.onclick = () => {
          this.setWatches(this.watches.filter((_, j) => j !== i));
          this.watchEntry.focus();
        };
        return element('tr', {}, element('td', { className: 'expression', textContent: w }),
          element('td', { className: 'value' }), element('td', {}, remove));
      }),
    );
    this.host.send({ type: 'watches', list });
  }

  // --- what a snapshot brings -------------------------------------------------
  // Returns the pause's text for the status line, if it has one.
  show(m: Snapshot): string | null {
    if (m.log) this.addLog(m.log);
    const d = m.debug;
    if (!d) return null;
    this.showWatches(d);
    this.showFrames(d);
    return d.pauseText !== '' ? d.pauseText : null;
  }
  private showWatches(d: DebugView): void {
    const rows = this.watchBody.rows;
    d.watches.forEach((w, i) => {
      const row = rows[i];
      if (!row) return;
      row.classList.toggle('error', !w.ok);
      row.cells[1].textContent = w.text;
    });
  }
  private showFrames(d: DebugView): void {
    this.stackList.replaceChildren(
      ...d.frames.map((f) => {
        const text = f.kind === 'gosub'
          ? `GOSUB ${f.target}    line ${f.line + 1}`
          : `FOR ${f.variable} TO ${f.limit}    line ${f.line + 1}`;
        const b = element('button', { textContent: text, title: 'Show this line' });
        b.onclick = () => this.showLine(f.line);
        return element('li', { className: f.kind }, b);
      }),
    );
  }
  // A frame's line shown in the editor (on a phone the editor's view comes first).
  private showLine(line: number): void {
    const views = document.getElementById('views');
    if (views && getComputedStyle(views).display !== 'none') document.getElementById('v-editor')?.click();
    const view = this.host.view();
    const at = view.state.doc.line(Math.min(line + 1, view.state.doc.lines));
    view.dispatch({ selection: { anchor: at.from }, scrollIntoView: true });
    view.focus();
  }
  private addLog(entries: { line: number; text: string }[]): void {
    const follow = this.log.scrollTop + this.log.clientHeight >= this.log.scrollHeight - 4;
    for (const e of entries) this.logLines.push(`${e.line + 1}: ${e.text}`);
    if (this.logLines.length > LOG_KEPT) this.logLines.splice(0, this.logLines.length - LOG_KEPT);
    this.log.textContent = this.logLines.join('\n');
    if (follow) this.log.scrollTop = this.log.scrollHeight;
  }
}
