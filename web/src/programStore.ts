// Where the page keeps programs in the browser. Each tab keeps its own under
// a key of its own (the tab's key lives in its session storage and survives
// a reload), so another tab's save never replaces it; together they are the
// list of recent programs (File > Recent), newest first. Storage that is
// blocked (a sandboxed frame, a browser set to refuse it) or full leaves the
// page working: it then says that programs will not be kept.
const PROGRAM_PREFIX = 'orvale-simulator.program.'; // + id: a KeptProgram as JSON
const TAB_KEY = 'orvale-simulator.tab'; // (session storage) this tab's program id
// The single kept program of earlier versions of the page.
const OLD_PROGRAM = 'orvale-simulator.program';
const OLD_NAME = 'orvale-simulator.name';
const VISITED = 'orvale-simulator.visited';
// The page's tabs ask each other here whether a key is taken.
const TABS_CHANNEL = 'orvale-simulator.tabs';

export const RECENT_MAX = 10;
export const STORAGE_BLOCKED = "This browser blocks the page's storage: programs will not be kept when the page closes.";
export const STORAGE_FULL = "The browser's storage for this page is full: programs will not be kept when the page closes.";

export type KeptProgram = {
  id: string;
  name: string;
  text: string;
  time: number; // when it was last kept (ms since 1970)
  changed: boolean; // changed since it was last opened or saved
};

function storage(kind: 'localStorage' | 'sessionStorage'): Storage | null {
  try {
    const s = window[kind];
    s.getItem(TAB_KEY); // a blocked storage throws here at the latest
    return s;
  } catch {
    return null;
  }
}

function newId(): string {
  return Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
}

export class ProgramStore {
  private readonly local = storage('localStorage');
  private readonly session = storage('sessionStorage');
  // Why programs are not kept, or null while they are.
  problem: string | null = null;
  // This tab's program.
  id: string;
  // Whether this tab has a program of its own (kept before a reload).
  readonly reloaded: boolean;
  // Whether the page was ever opened in this browser before.
  readonly visitedBefore: boolean;
  // What this tab has kept under its key (or found there at the start).
  private mine: KeptProgram | null = null;
  private tabs: BroadcastChannel | null = null;

  constructor() {
    if (this.local === null) this.problem = STORAGE_BLOCKED;
    const id = this.session?.getItem(TAB_KEY) ?? null;
    this.mine = id !== null ? this.read(id) : null;
    this.reloaded = this.mine !== null;
    this.id = id ?? newId();
    this.remember();
    this.visitedBefore = this.get(VISITED) !== null || this.get(OLD_PROGRAM) !== null || this.recent().length > 0;
    this.set(VISITED, '1');
    this.adoptOldProgram();
    this.askForTwin();
  }

  // A duplicated tab (the browser's Duplicate) starts with a copy of its
  // original's session storage, and so with the same key: the two would
  // replace each other's program. Each tab asks the others whether its key
  // is taken and answers for its own; the one that asked and was answered,
  // the newer, goes on under a key of its own with the program it has.
  private askForTwin(): void {
    if (this.session === null || typeof BroadcastChannel === 'undefined') return;
    try {
      this.tabs = new BroadcastChannel(TABS_CHANNEL);
    } catch {
      return;
    }
    const asked = this.id;
    const nonce = newId();
    this.tabs.onmessage = (e: MessageEvent) => {
      const m = e.data as { ask?: string; taken?: string; nonce?: string } | null;
      if (m?.ask === this.id) this.tabs?.postMessage({ taken: m.ask, nonce: m.nonce });
      else if (m?.taken === asked && m.nonce === nonce && this.id === asked) this.rekey();
    };
    this.tabs.postMessage({ ask: asked, nonce });
  }

  private rekey(): void {
    const mine = this.mine;
    this.startNew();
    if (mine) this.write({ ...mine, id: this.id, time: Date.now() });
  }

  // This tab's program as kept before a reload.
  own(): KeptProgram | null {
    return this.read(this.id);
  }

  // The kept programs, newest first.
  recent(): KeptProgram[] {
    if (this.local === null) return [];
    const all: KeptProgram[] = [];
    for (let i = 0; i < this.local.length; ++i) {
      const key = this.local.key(i);
      if (key === null || !key.startsWith(PROGRAM_PREFIX)) continue;
      const p = this.read(key.slice(PROGRAM_PREFIX.length));
      if (p) all.push(p);
    }
    return all.sort((a, b) => b.time - a.time);
  }

  // Keeps this tab's program; an empty one is not worth a place in the list.
  keep(name: string, text: string, changed: boolean): void {
    if (text === '') {
      this.remove(this.id);
      this.mine = null;
      return;
    }
    const entry: KeptProgram = { id: this.id, name, text, time: Date.now(), changed };
    this.write(entry);
  }

  // Keeps a program that is not this tab's (a link's, declined) as a recent one.
  keepAside(name: string, text: string): void {
    this.write({ id: newId(), name, text, time: Date.now(), changed: false });
  }

  // This tab goes on with another program: the one it had stays in the list.
  startNew(): void {
    this.id = newId();
    this.mine = null;
    this.remember();
  }

  remove(id: string): void {
    try {
      this.local?.removeItem(PROGRAM_PREFIX + id);
    } catch {
      // nothing kept to remove
    }
  }

  private write(entry: KeptProgram): void {
    if (entry.id === this.id) this.mine = entry;
    if (this.local === null) return;
    const value = JSON.stringify(entry);
    for (;;) {
      try {
        this.local.setItem(PROGRAM_PREFIX + entry.id, value);
        if (this.problem === STORAGE_FULL) this.problem = null;
        break;
      } catch {
        // Full: the oldest other program makes room, while there is one.
        const others = this.recent().filter((p) => p.id !== entry.id);
        if (others.length === 0) {
          this.problem = STORAGE_FULL;
          return;
        }
        this.remove(others[others.length - 1].id);
      }
    }
    // The list keeps the newest; this tab's own program always stays.
    for (const old of this.recent().slice(RECENT_MAX)) if (old.id !== entry.id) this.remove(old.id);
  }

  private read(id: string): KeptProgram | null {
    const text = this.get(PROGRAM_PREFIX + id);
    if (text === null) return null;
    try {
      const p = JSON.parse(text) as KeptProgram;
      return typeof p.text === 'string' && typeof p.name === 'string' ? { ...p, id } : null;
    } catch {
      return null;
    }
  }

  private get(key: string): string | null {
    try {
      return this.local?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  private set(key: string, value: string): void {
    try {
      this.local?.setItem(key, value);
    } catch {
      // a mark only: without it the next visit is taken for a first one
    }
  }

  private remember(): void {
    try {
      this.session?.setItem(TAB_KEY, this.id);
    } catch {
      // without session storage a reload starts as a new tab
    }
  }

  // The one program earlier versions kept becomes a recent one.
  private adoptOldProgram(): void {
    const text = this.get(OLD_PROGRAM);
    if (text === null) return;
    if (text !== '') this.keepAside(this.get(OLD_NAME) ?? 'NoName.Bas', text);
    try {
      this.local?.removeItem(OLD_PROGRAM);
      this.local?.removeItem(OLD_NAME);
    } catch {
      // kept as it was
    }
  }
}
