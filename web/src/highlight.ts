// Colours the editor with the desktop highlighter's own scanner (compiled to
// WebAssembly) and the workbench's colours: the same tokens, the same rules.
import { RangeSetBuilder } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

export interface Tools {
  HEAPU8: Uint8Array;
  HEAP32: Int32Array;
  _tools_text_buffer(): number;
  _tools_tokens(): number;
  _tools_attributes(): number;
  _tools_attribute_count(): number;
  _tools_editor_text(): number;
  _tools_editor_background(): number;
  _tools_scan_line(length: number): number;
  _tools_convert(length: number, value: number): number;
}

const FS_BOLD = 1;
const FS_ITALIC = 2;

function css(rgb: number): string {
  return '#' + rgb.toString(16).padStart(6, '0');
}

// The editor's colours and one class per attribute, from the C++ side, as
// CSS. They never change while the page runs: build.sh writes them into the
// page's style sheet, so the editor has its colours from the first paint on,
// before the scanner's WebAssembly has arrived.
export function highlighterCss(tools: Tools): string {
  const table = tools._tools_attributes() >> 2;
  let rules = '';
  for (let i = 0; i < tools._tools_attribute_count(); ++i) {
    const fg = tools.HEAP32[table + 3 * i];
    const bg = tools.HEAP32[table + 3 * i + 1];
    const style = tools.HEAP32[table + 3 * i + 2];
    rules += `.ob-a${i}{`;
    if (fg >= 0) rules += `color:${css(fg)};`;
    if (bg >= 0) rules += `background:${css(bg)};`;
    if (style & FS_BOLD) rules += 'font-weight:bold;';
    if (style & FS_ITALIC) rules += 'font-style:italic;';
    rules += '}\n';
  }
  const text = css(tools._tools_editor_text());
  return (
    rules +
    `#editor .cm-editor{color:${text};background:${css(tools._tools_editor_background())};}\n` +
    `#editor .cm-cursor{border-left-color:${text};}\n`
  );
}

export function basicHighlighter(tools: Tools) {
  const marks: Decoration[] = [];
  for (let i = 0; i < tools._tools_attribute_count(); ++i) marks.push(Decoration.mark({ class: `ob-a${i}` }));
  const buffer = tools._tools_text_buffer();
  const tokens = tools._tools_tokens() >> 2;

  function build(view: EditorView): DecorationSet {
    const builder = new RangeSetBuilder<Decoration>();
    let done = 0; // lines up to this number are coloured (ranges may share a line)
    for (const { from, to } of view.visibleRanges) {
      for (let pos = from; pos <= to; ) {
        const line = view.state.doc.lineAt(pos);
        pos = line.to + 1;
        if (line.number <= done) continue;
        done = line.number;
        const text = line.text.length > 65535 ? line.text.slice(0, 65535) : line.text;
        for (let i = 0; i < text.length; ++i) {
          const c = text.charCodeAt(i);
          tools.HEAPU8[buffer + i] = c < 256 ? c : 63;
        }
        const n = tools._tools_scan_line(text.length);
        for (let t = 0; t < n; ++t) {
          const start = tools.HEAP32[tokens + 3 * t];
          const length = tools.HEAP32[tokens + 3 * t + 1];
          const attribute = tools.HEAP32[tokens + 3 * t + 2];
          if (length > 0 && attribute >= 0 && attribute < marks.length)
            builder.add(line.from + start, line.from + start + length, marks[attribute]);
        }
      }
    }
    return builder.finish();
  }

  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = build(view);
      }
      update(update: ViewUpdate) {
        if (update.docChanged || update.viewportChanged) this.decorations = build(update.view);
      }
    },
    { decorations: (v) => v.decorations },
  );
}
