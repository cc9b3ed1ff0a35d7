// The console's view. The lines themselves are the worker's (the core's
// bounded console, which keeps the newest million lines): the view asks
// for the lines in view and a margin around them, and lays out only those;
// the rest of the scroll height is two empty blocks above and below them. While it shows the last line
// it follows the output. The scroll height stands for at most
// EXTENT_LINES lines (a taller element makes the browser's memory grow at
// every redraw): past that, the scroll bar's position maps to a line in
// proportion.
export const LINE_PX = 16; // the console's line height (style.css)
// Lines laid out above and below the ones in view, so that a small scroll
// shows text at once (and a short console is laid out whole).
const MARGIN = 64;
const PADDING_PX = 2;
const EXTENT_LINES = 2048;

export class ConsoleView {
  private follow = true;
  private shownFirst = 0;
  private shownLines = 0;
  private count = 0;
  private readonly above = document.createElement('div');
  private readonly text = document.createElement('span');
  private readonly below = document.createElement('div');

  constructor(
    private readonly box: HTMLElement,
    private readonly note: HTMLElement,
  ) {
    box.replaceChildren(this.above, this.text, this.below);
    box.addEventListener('scroll', () => {
      this.follow = box.scrollTop + box.clientHeight >= box.scrollHeight - LINE_PX;
    });
  }

  private rowsInView(): number {
    return Math.ceil(this.box.clientHeight / LINE_PX) + 1;
  }

  // The scroll position in lines, and the line shown at the top there.
  private topLine(): { top: number; line: number } {
    const rows = this.rowsInView();
    const top = Math.max(0, this.box.scrollTop - PADDING_PX) / LINE_PX;
    if (this.count <= EXTENT_LINES) return { top, line: Math.floor(top) };
    const span = EXTENT_LINES - rows;
    return { top, line: span > 0 ? Math.round((Math.min(top, span) / span) * (this.count - rows)) : 0 };
  }

  // The lines to ask for at the next frame.
  wanted(): { first: number; rows: number; follow: boolean } {
    return {
      first: Math.max(0, this.topLine().line - MARGIN),
      rows: this.rowsInView() + 2 * MARGIN,
      follow: this.follow,
    };
  }

  // `count` lines kept, `dropped` before them; `lines` the text of lines
  // from `first` on when they changed.
  show(count: number, dropped: number, lines?: { first: number; text: string }): void {
    const noteText = dropped > 0 ? `(${dropped} earlier lines dropped)` : '';
    if (this.note.textContent !== noteText) {
      this.note.textContent = noteText;
      this.note.hidden = dropped === 0;
    }
    if (!lines) return;
    this.count = count;
    const shown = lines.text === '' && count === 0 ? 0 : lines.text.split('\n').length;
    this.shownFirst = lines.first;
    this.shownLines = shown;
    // The lines above the ones laid out, as an empty block.
    const extent = Math.min(count, EXTENT_LINES);
    let above = lines.first;
    if (count > EXTENT_LINES) {
      if (this.follow) above = extent - shown;
      else {
        const { top, line } = this.topLine();
        above = top - (line - lines.first);
      }
      above = Math.max(0, Math.min(above, extent - shown));
    }
    this.above.style.height = `${above * LINE_PX}px`;
    this.below.style.height = `${Math.max(0, extent - above - shown) * LINE_PX}px`;
    if (this.text.textContent !== lines.text) this.text.textContent = lines.text;
    if (this.follow) this.box.scrollTop = this.box.scrollHeight;
  }

  // The lines laid out now (for the benchmark and the tests).
  laidOut(): { first: number; lines: number } {
    return { first: this.shownFirst, lines: this.shownLines };
  }
}
