// The console: lines of text, a line closed once it holds more than 48
// characters, line feeds start lines, carriage returns are dropped; the
// workbench's two banners. The page keeps the last MAX_LINES lines.
export const WRAP_WIDTH = 48;
export const MAX_LINES = 10000;

export class ConsoleModel {
  lines: string[] = [];
  dropped = 0; // lines let go at the top
  private changed = true;

  write(text: string): void {
    if (this.lines.length === 0) this.lines.push('');
    let last = this.lines.length - 1;
    let line = this.lines[last];
    for (let i = 0; i < text.length; ++i) {
      const c = text[i];
      if (c === '\n') {
        this.lines[last] = line;
        this.lines.push('');
        last = this.lines.length - 1;
        line = '';
        continue;
      }
      if (c === '\r') continue;
      line += c;
      if (line.length > WRAP_WIDTH) {
        this.lines[last] = line;
        this.lines.push('');
        last = this.lines.length - 1;
        line = '';
      }
    }
    this.lines[last] = line;
    if (this.lines.length > MAX_LINES) {
      const cut = this.lines.length - MAX_LINES;
      this.lines.splice(0, cut);
      this.dropped += cut;
    }
    this.changed = true;
  }

  startupBanner(interpreterVersion: string): void {
    this.lines = [...Array(10).fill(''), 'Orvale Ver. ' + interpreterVersion, 'Output console', '', ''];
    this.changed = true;
  }

  consoleBanner(): void {
    this.lines = [...Array(9).fill(''), 'Orvale Console', ''];
    this.changed = true;
  }

  // True once after each change: the view redraws only then.
  takeChanged(): boolean {
    const c = this.changed;
    this.changed = false;
    return c;
  }
}
