// The extension's TextMate grammar colours what the workbench colours: the
// editor's own TextMate engine (vscode-textmate on vscode-oniguruma) and the
// workbench's BasicScanner tokenize the same lines, and every token must
// have the same extent and, through the table below, the same kind.
// SCANNER_TOKENS names the tool that prints the scanner's tokens (default:
// the build's).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import vsctm from 'vscode-textmate';
import oniguruma from 'vscode-oniguruma';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const TOOL =
  process.env.SCANNER_TOKENS || join(here, '../../../build/default/tests/editor/scanner_tokens');
const EXAMPLES = join(here, '../../../examples');

// The scanner's token kinds (TtkTokenKind).
const KIND = { comment: 0, identifier: 1, key: 2, number: 4, space: 5, string: 6, symbol: 7, unknown: 8 };
// The grammar's scopes and the kinds they stand for. A token with no scope
// of its own (the grammar leaves blanks alone) is a blank.
const SCOPE_KIND = {
  'comment.line.apostrophe.orvale-basic': KIND.comment,
  'comment.line.rem.orvale-basic': KIND.comment,
  'string.quoted.triple.orvale-basic': KIND.string,
  'string.quoted.double.orvale-basic': KIND.string,
  'string.other.date.orvale-basic': KIND.string,
  'constant.numeric.orvale-basic': KIND.number,
  'keyword.control.orvale-basic': KIND.key,
  'keyword.other.orvale-basic': KIND.key,
  'variable.other.orvale-basic': KIND.identifier,
  'keyword.operator.comparison.orvale-basic': KIND.symbol,
  'keyword.operator.orvale-basic': KIND.symbol,
  'invalid.illegal.character.orvale-basic': KIND.unknown,
};

async function loadGrammar() {
  const wasm = readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer;
  await oniguruma.loadWASM(wasm);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scopeName) => {
      if (scopeName !== 'source.orvale-basic') return null;
      const path = join(here, '../syntaxes/orvale-basic.tmLanguage.json');
      return vsctm.parseRawGrammar(readFileSync(path, 'utf8'), path);
    },
  });
  return registry.loadGrammar('source.orvale-basic');
}

function grammarTokens(grammar, lines) {
  let stack = vsctm.INITIAL;
  return lines.map((line) => {
    const result = grammar.tokenizeLine(line, stack);
    stack = result.ruleStack;
    const tokens = [];
    for (const t of result.tokens) {
      const end = Math.min(t.endIndex, line.length);
      if (end <= t.startIndex) continue;
      const scope = t.scopes.length > 1 ? t.scopes[t.scopes.length - 1] : null;
      const kind = scope === null ? KIND.space : SCOPE_KIND[scope];
      assert.notEqual(kind, undefined, `a scope missing from the table: ${scope}`);
      tokens.push([kind, t.startIndex, end - t.startIndex]);
    }
    return tokens;
  });
}

function scannerTokens(lines) {
  const run = spawnSync(TOOL, [], { input: Buffer.from(lines.join('\n') + '\n', 'latin1') });
  assert.equal(run.status, 0, `${TOOL} failed: ${run.stderr}`);
  const out = run.stdout.toString('latin1').split('\n');
  assert.equal(out.length, lines.length + 1);
  return out.slice(0, lines.length).map((row) =>
    row === '' ? [] : row.split(' ').map((t) => t.split(':').map(Number)),
  );
}

// `programs`: [name, lines]; the scanner takes all their lines in one run.
function compare(grammar, programs) {
  const expected = scannerTokens(programs.flatMap(([, lines]) => lines));
  let at = 0;
  for (const [name, lines] of programs) {
    const actual = grammarTokens(grammar, lines);
    for (let i = 0; i < lines.length; ++i, ++at)
      assert.deepEqual(actual[i], expected[at], `${name}, line ${i + 1}: ${JSON.stringify(lines[i])}`);
  }
}

// A small fixed-seed generator, so that a failure can be run again.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const STATEMENTS = [
  'PRINT "A is ";A',
  'INPUT X',
  'IF A<>B THEN GOTO 20',
  'FOR I = 1 TO 10',
  'NEXT',
  'GOSUB 100',
  'RETURN',
  'SETB 3',
  'CLRB L',
  'DAC = ADC * 2 / 3',
  'DELAY 150',
  'IF TSTB 1 THEN PRINT "on"',
  'STOP',
  'END',
  'SCALE A,B,C',
  'REM a comment',
  "' a comment",
];
const WORDS = ['print', 'Print', 'GOTO', 'gosub', 'dim', 'Function', 'date', 'DateAdd', 'wradc', 'rdac',
  'rem', 'Rem', 'REMARK', 'rem1', 'printer', 'x', 'A', 'b2', '_t', 'i_9', 'setb1', 'tstb', 'Mod', 'XOR'];
const OTHERS = ['12', '007', '1.5e3', '1e', '3.', '1else', '"text"', '"open', '""', '"""x"', '"""',
  '""""', '"a"b"', '#1/2/99#', '#open', '##', "'tail", '<', '<=', '<>', '>', '>=', '><', '=>',
  '(', ')', '*', '+', ',', '-', '.', '/', ':', ';', '=', '^', '{', '}', '&', '!', '$', '%', '?',
  '@', '[', '\\', ']', '`', '|', '~', '\x7f'];
const BLANKS = [' ', '  ', '\t', ' \t ', '\x01', '\x0b', '\x0c', '\x1f'];

function programOf(next) {
  const pick = (list) => list[Math.floor(next() * list.length)];
  const lines = [];
  const count = 1 + Math.floor(next() * 12);
  for (let l = 0; l < count; ++l) {
    if (next() < 0.4) {
      lines.push((next() < 0.3 ? `${Math.floor(next() * 200)} ` : '') + pick(STATEMENTS));
      continue;
    }
    let line = '';
    const parts = Math.floor(next() * 10);
    for (let p = 0; p < parts; ++p) {
      const r = next();
      line += r < 0.35 ? pick(WORDS) : r < 0.7 ? pick(OTHERS) : pick(BLANKS);
      if (next() < 0.5) line += pick(BLANKS);
    }
    lines.push(line);
  }
  return lines;
}

test('the grammar colours 1,000 generated programs as the workbench does', async () => {
  const grammar = await loadGrammar();
  const next = random(24);
  const programs = [];
  for (let n = 0; n < 1000; ++n) programs.push([`generated program ${n}`, programOf(next)]);
  compare(grammar, programs);
});

test('the grammar colours every example as the workbench does', async () => {
  const grammar = await loadGrammar();
  const files = readdirSync(EXAMPLES).filter((f) => f.endsWith('.bas'));
  assert.ok(files.length > 0);
  compare(
    grammar,
    files.map((file) => [file, readFileSync(join(EXAMPLES, file), 'latin1').split(/\r\n|\r|\n/)]),
  );
});
