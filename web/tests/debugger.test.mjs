// The page's deeper debugging aids in a real browser (Debian's chromium,
// headless, driven by playwright-core): Step over and Step out, the Call
// stack, Watches and Log panels, breakpoint options, data breakpoints, "Go
// back to where this was set" and Set next statement.
//   node --test web/tests/debugger.test.mjs   (the page built into build/web)
// Environment: WEB_DIR (default build/web), CHROMIUM (default /usr/bin/chromium),
// SCREENSHOTS=DIR to write pictures of the panels there.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';

const WEB_DIR = process.env.WEB_DIR ?? resolve(dirname(fileURLToPath(import.meta.url)), '../../build/web');
const SHOTS = process.env.SCREENSHOTS;
const WAIT = { timeout: 20000 };
const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let server, browser, base;

before(async () => {
  server = await serve(WEB_DIR, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

afterEach(async () => {
  for (const context of browser?.contexts() ?? []) await context.close();
});

async function openPage(viewport = { width: 1280, height: 800 }, context = undefined) {
  if (!context) {
    context = await browser.newContext({ viewport });
    await context.addInitScript(() => localStorage.setItem('orvale-simulator.visited', '1'));
  }
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.problems = problems;
  await page.goto(base);
  await page.waitForSelector('body[data-ready="1"]', WAIT);
  return page;
}

// Opens a program the way the Open button does (state Reset, loaded).
async function openProgram(page, lines) {
  const text = lines.join('\r\n');
  await page.setInputFiles('#open-file', { name: 'test.bas', mimeType: 'text/plain', buffer: Buffer.from(text, 'latin1') });
  await waitState(page, 'Reset');
  await page.waitForFunction((n) => document.querySelectorAll('.cm-line').length === n, lines.length, WAIT);
}

const waitState = (page, state) =>
  page.waitForFunction((s) => document.getElementById('state').textContent === s, state, WAIT);
const waitNotice = (page, text) =>
  page.waitForFunction((t) => document.getElementById('notice').textContent === t, text, WAIT).catch(async (e) => {
    assert.equal(await page.textContent('#notice'), text);
    throw e;
  });
const waitConsole = (page, text) =>
  page.waitForFunction((t) => document.getElementById('console').textContent.includes(t), text, WAIT);
const waitVariable = (page, letter, value) =>
  page.waitForFunction(([l, v]) => document.querySelector(`input[aria-label="Variable ${l}"]`).value === v, [letter, value], WAIT);
// Every command carried out, the run paused at `line` (0-based, marked).
async function waitPausedAt(page, line) {
  await page.waitForFunction((n) => {
    const b = document.body.dataset;
    const lines = [...document.querySelectorAll('.cm-line')];
    return b.settled === '1' && b.paused === '1' && document.getElementById('state').textContent === 'Stopped' &&
      lines.findIndex((l) => l.classList.contains('cm-runline')) === n;
  }, line, WAIT);
}
// The panels' texts.
const frames = (page) => page.$$eval('#stack-list button', (b) => b.map((e) => e.textContent));
const waitFrames = (page, expected) =>
  page.waitForFunction((x) => JSON.stringify([...document.querySelectorAll('#stack-list button')].map((e) => e.textContent)) === x,
    JSON.stringify(expected), WAIT).catch(async (e) => {
    assert.deepEqual(await frames(page), expected);
    throw e;
  });
const watchRows = (page) =>
  page.$$eval('#watch-body tr', (rows) => rows.map((r) => [r.cells[0].textContent, r.cells[1].textContent, r.classList.contains('error')]));
const waitWatches = (page, expected) =>
  page.waitForFunction((x) => JSON.stringify([...document.querySelectorAll('#watch-body tr')]
    .map((r) => [r.cells[0].textContent, r.cells[1].textContent, r.classList.contains('error')])) === x,
  JSON.stringify(expected), WAIT).catch(async (e) => {
    assert.deepEqual(await watchRows(page), expected);
    throw e;
  });

// The caret onto a 0-based line of the editor.
async function caretTo(page, line) {
  await page.locator('.cm-line').nth(line).click();
}
// A line's menu from the gutter's right button; then an entry of it.
async function gutterMenu(page, line, entry) {
  const gutter = await page.locator('.cm-breakpoints').boundingBox();
  const row = await page.locator('.cm-line').nth(line).boundingBox();
  await page.mouse.click(gutter.x + gutter.width / 2, row.y + row.height / 2, { button: 'right' });
  await page.waitForSelector('#debug-menu:not([hidden])', WAIT);
  if (entry) await page.click(`#debug-menu >> text=${entry}`);
}
// A breakpoint option set through its dialog.
async function setOption(page, line, entry, value) {
  await gutterMenu(page, line, entry);
  await page.waitForSelector('#option-dialog[open]', WAIT);
  await page.fill('#option-field', value);
  await page.click('#option-ok');
  await page.waitForSelector('#option-dialog', { ...WAIT, state: 'hidden' });
}
async function expectAccessible(page, where) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: AXE });
  const violations = await page.evaluate(async () =>
    (await window.axe.run(document, { resultTypes: ['violations'] })).violations.map((v) =>
      `${v.impact} ${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
  assert.deepEqual(violations, [], where);
}

// Four nested subroutines; A adds up what each level adds.
const NESTED = ['A = 1', 'GOSUB 100', 'PRINT "back";A', 'END',
  '100 A = A + 1', 'GOSUB 200', 'RETURN',
  '200 A = A + 10', 'GOSUB 300', 'RETURN',
  '300 GOSUB 400', 'RETURN',
  '400 A = A + 100', 'RETURN'];

describe('stepping over and out, the call stack', () => {
  test('F10 runs a GOSUB with all its nested ones and pauses after it; F8 then F10 on the rest', async () => {
    const page = await openPage();
    await openProgram(page, NESTED);
    await page.keyboard.press('F10'); // no run yet: a Step
    await waitPausedAt(page, 0);
    await page.keyboard.press('F10'); // A = 1: a Step
    await waitPausedAt(page, 1);
    await page.keyboard.press('F10'); // the GOSUB, to the statement after it
    await waitPausedAt(page, 2);
    await waitVariable(page, 'A', '112');
    await waitFrames(page, []);
    assert.equal(await page.textContent('#console').then((t) => t.includes('back')), false);
    // A breakpoint inside the subroutine still pauses there.
    await page.keyboard.press('F4');
    await waitState(page, 'Reset');
    await page.keyboard.press('F8');
    await waitPausedAt(page, 0);
    await page.keyboard.press('F8');
    await waitPausedAt(page, 1);
    await caretTo(page, 12);
    await page.keyboard.press('Control+B');
    await page.keyboard.press('F10');
    await waitPausedAt(page, 12);
    await waitVariable(page, 'A', '12');
    assert.deepEqual(page.problems, []);
  });

  test('the call stack at the fourth level, Step out level by level, at the top level it says so', async () => {
    const page = await openPage();
    await openProgram(page, NESTED);
    await caretTo(page, 12);
    await page.keyboard.press('Control+F8'); // run to cursor: the fourth level
    await waitPausedAt(page, 12);
    await waitFrames(page, ['GOSUB 400    line 11', 'GOSUB 300    line 9', 'GOSUB 200    line 6', 'GOSUB 100    line 2']);
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'debug-stack.png') });
    // A frame's button shows its GOSUB's line in the editor.
    await page.click('#stack-list button >> nth=2');
    await page.waitForFunction(() => {
      const v = document.querySelector('.cm-content');
      const sel = getSelection();
      return v.contains(sel.anchorNode) && sel.anchorNode.parentElement.closest('.cm-line') === document.querySelectorAll('.cm-line')[5];
    }, null, WAIT);
    await page.keyboard.press('Shift+F11');
    await waitPausedAt(page, 11); // after GOSUB 400, in the third level
    await waitFrames(page, ['GOSUB 300    line 9', 'GOSUB 200    line 6', 'GOSUB 100    line 2']);
    await page.keyboard.press('Shift+F11');
    await waitPausedAt(page, 9);
    await page.keyboard.press('Shift+F11');
    await waitPausedAt(page, 6);
    await page.keyboard.press('Shift+F11');
    await waitPausedAt(page, 2);
    await waitFrames(page, []);
    await waitVariable(page, 'A', '112');
    await page.keyboard.press('Shift+F11');
    await waitNotice(page, 'Step out: not inside a subroutine');
    await waitPausedAt(page, 2);
    // Not paused: nothing to step out of.
    await page.keyboard.press('F4');
    await waitState(page, 'Reset');
    await page.keyboard.press('Shift+F11');
    await waitNotice(page, 'Step out: pause the run inside a subroutine first');
    assert.equal(await page.textContent('#state'), 'Reset');
    assert.deepEqual(page.problems, []);
  });

  test('a subroutine left by GOTO keeps its GOSUB on the stack; Step out runs to the end', async () => {
    const page = await openPage();
    await openProgram(page, ['GOSUB 100', 'PRINT "never"', '50 PRINT "out"', 'END', '100 GOTO 50']);
    await page.keyboard.press('F8');
    await waitPausedAt(page, 0);
    await page.keyboard.press('F8'); // into the subroutine
    await waitPausedAt(page, 4);
    await waitFrames(page, ['GOSUB 100    line 1']);
    await page.keyboard.press('F8'); // GOTO 50: out of the subroutine's text, not off its stack
    await waitPausedAt(page, 2);
    await waitFrames(page, ['GOSUB 100    line 1']);
    await page.keyboard.press('Shift+F11'); // no RETURN comes: the run ends
    await waitConsole(page, 'out');
    await waitState(page, 'Reset');
    assert.equal((await page.textContent('#console')).includes('never'), false);
  });

  test('FOR loops on the call stack with variable, limit and line, also at a moment in the past', async () => {
    const page = await openPage();
    await openProgram(page, ['FOR I = 1 TO 3', 'FOR J = 5 TO 6', 'K = K + 1', 'NEXT', 'NEXT']);
    await caretTo(page, 2);
    await page.keyboard.press('Control+B');
    await page.keyboard.press('F9');
    await waitPausedAt(page, 2);
    await waitFrames(page, ['FOR J TO 6    line 2', 'FOR I TO 3    line 1']);
    await page.keyboard.press('Shift+F8'); // back to FOR J: only the outer loop was active then
    await waitPausedAt(page, 1);
    await waitFrames(page, ['FOR I TO 3    line 1']);
  });
});

describe('watches, breakpoint options, the log', () => {
  test('watches show values at each pause and moment, an error in its row, and are kept', async () => {
    const page = await openPage();
    await openProgram(page, ['A = 5', 'B = 0', 'B = A * 2', 'PRINT B']);
    for (const w of ['A*2+B', '(A+1)%4', 'A/B', 'A+']) {
      await page.fill('#watch-entry', w);
      await page.press('#watch-entry', 'Enter');
    }
    await page.keyboard.press('F8');
    await waitPausedAt(page, 0);
    await waitWatches(page, [['A*2+B', '0', false], ['(A+1)%4', '1', false], ['A/B', 'Division by zero', true], ['A+', 'No expression present', true]]);
    await page.keyboard.press('F8');
    await page.keyboard.press('F8');
    await page.keyboard.press('F8');
    await waitPausedAt(page, 3);
    await waitWatches(page, [['A*2+B', '20', false], ['(A+1)%4', '2', false], ['A/B', '0', false], ['A+', 'No expression present', true]]);
    // A moment in the past.
    await page.keyboard.press('Shift+F8');
    await waitPausedAt(page, 2);
    await waitWatches(page, [['A*2+B', '10', false], ['(A+1)%4', '2', false], ['A/B', 'Division by zero', true], ['A+', 'No expression present', true]]);
    // A row goes with its button; the list is kept across a reload.
    await page.click('button[aria-label="Remove watch A+"]');
    await page.reload();
    await page.waitForSelector('body[data-ready="1"]', WAIT);
    await page.waitForFunction(() => document.querySelectorAll('#watch-body tr').length === 3, null, WAIT);
    assert.deepEqual((await watchRows(page)).map((r) => r[0]), ['A*2+B', '(A+1)%4', 'A/B']);
    assert.deepEqual(page.problems, []);
  });

  test('a condition and a hit count in a FOR loop, a failing condition, one marker per kind', async () => {
    const page = await openPage();
    await openProgram(page, ['FOR I = 1 TO 10', 'J = I * 2', 'NEXT', 'PRINT "end"']);
    await setOption(page, 1, 'Condition...', 'I=7');
    await page.keyboard.press('F9');
    await waitPausedAt(page, 1);
    await waitVariable(page, 'I', '7');
    await page.keyboard.press('F9'); // the condition never holds again
    await waitConsole(page, 'end');
    await waitState(page, 'Reset');

    await setOption(page, 2, 'Hit count...', '4');
    await setOption(page, 1, 'Condition...', ''); // line 2 back to a plain breakpoint
    await gutterMenu(page, 1, 'Remove breakpoint');
    await page.keyboard.press('F9');
    await waitPausedAt(page, 2);
    await waitVariable(page, 'I', '4'); // the 4th pass of NEXT
    await page.keyboard.press('F9');
    await waitPausedAt(page, 2);
    await waitVariable(page, 'I', '5'); // and every pass after it
    await page.keyboard.press('F4');
    await waitState(page, 'Reset');

    // A condition that cannot be evaluated pauses with the error.
    await setOption(page, 1, 'Condition...', 'J/(I-3)>100');
    await setOption(page, 0, 'Log message...', '"I=";I');
    // Each line's gutter element, found by its height on the screen.
    const signs = await page.evaluate(() => [...document.querySelectorAll('.cm-line')].slice(0, 3).map((line) => {
      const top = line.getBoundingClientRect().top;
      const mark = [...document.querySelectorAll('.cm-breakpoints .cm-gutterElement')]
        .find((g) => Math.abs(g.getBoundingClientRect().top - top) < 2);
      return [...mark.children].map((c) => `${c.className}:${c.textContent}`).join(' ');
    }));
    assert.deepEqual(signs, ['breakpoint:\u25cf bp-kind logpoint:\u25c6', 'breakpoint:\u25cf bp-kind:?', 'breakpoint:\u25cf bp-kind:#']);
    const colours = await page.$$eval('.cm-breakpoints .bp-kind', (e) => e.map((c) => getComputedStyle(c).color));
    assert.notEqual(colours[0], colours[1], 'a logpoint looks unlike a condition');
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'debug-markers.png'), clip: { x: 0, y: 0, width: 640, height: 200 } });
    await page.keyboard.press('F9');
    await waitPausedAt(page, 1);
    await waitNotice(page, 'Breakpoint condition in line 2: Division by zero');
    await waitVariable(page, 'I', '3');
    assert.deepEqual(page.problems, []);
  });

  test('a logpoint writes to the Log panel, never the console, and does not pause', async () => {
    const page = await openPage();
    await openProgram(page, ['FOR I = 1 TO 3', 'J = I * 2', 'NEXT', 'PRINT "end";J']);
    await setOption(page, 1, 'Log message...', '"I=";I, J');
    await page.keyboard.press('F9');
    await waitConsole(page, 'end6');
    await waitState(page, 'Reset');
    await page.waitForFunction(() => document.getElementById('log').textContent === '2: I=1 0\n2: I=2 2\n2: I=3 4', null, WAIT)
      .catch(async (e) => {
        assert.equal(await page.textContent('#log'), '2: I=1 0\n2: I=2 2\n2: I=3 4');
        throw e;
      });
    assert.equal((await page.textContent('#console')).includes('I='), false);
  });

  test('a condition that cannot be read is said when it is set', async () => {
    const page = await openPage();
    await openProgram(page, ['A = 1', 'B = 2']);
    await setOption(page, 1, 'Condition...', 'A>>2');
    await waitNotice(page, 'Condition in line 2: Syntax error');
  });
});

describe('data breakpoints and where a value came from', () => {
  test('Pause when lamp 2 changes, by mouse and by keyboard; then go back to where it was set', async () => {
    const page = await openPage();
    await openProgram(page, ['A = 1', 'SETB 2', 'A = 2', 'SETB 3', 'CLRB 2', 'DAC 7', 'END']);
    await page.click('#lamp2', { button: 'right' });
    await page.waitForSelector('#debug-menu:not([hidden])', WAIT);
    assert.equal(await page.getAttribute('#debug-menu [role=menuitemcheckbox]', 'aria-checked'), 'false');
    await page.click('#debug-menu >> text=Pause when this changes');
    await waitNotice(page, 'Pauses when lamp 2 changes');
    // The DAC's menu from the keyboard: Shift+F10 on its field, Enter on the first entry.
    await page.focus('#dac');
    await page.keyboard.press('Shift+F10');
    await page.waitForSelector('#debug-menu:not([hidden])', WAIT);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Pause when this changes');
    await page.keyboard.press('Enter');
    await waitNotice(page, 'Pauses when the DAC changes');

    await page.keyboard.press('F9');
    await waitPausedAt(page, 2); // after the SETB 2
    await waitNotice(page, 'Data breakpoint: lamp 2 changed from 0 to 1');
    await page.keyboard.press('F9'); // SETB 3 changes another lamp: on to CLRB 2
    await waitPausedAt(page, 5);
    await waitNotice(page, 'Data breakpoint: lamp 2 changed from 1 to 0');
    await page.keyboard.press('F9');
    await waitPausedAt(page, 6);
    await waitNotice(page, 'Data breakpoint: the DAC changed from 0 to 7');

    // Where did lamp 2's value come from: the CLRB, then (repeated) the SETB.
    await page.focus('#lamp2');
    await page.keyboard.press('Shift+F10');
    await page.waitForSelector('#debug-menu:not([hidden])', WAIT);
    assert.equal(await page.getAttribute('#debug-menu [role=menuitemcheckbox]', 'aria-checked'), 'true');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await waitNotice(page, 'lamp 2: set by the statement at line 5');
    await waitPausedAt(page, 4);
    await page.click('#lamp2', { button: 'right' });
    await page.click('#debug-menu >> text=Go back to where this was set');
    await waitNotice(page, 'lamp 2: set by the statement at line 2');
    await waitPausedAt(page, 1);
    assert.deepEqual(page.problems, []);
  });

  test('"Go back to where this was set" names an assignment, a FOR step, an INPUT answer and the ADC', async () => {
    const page = await openPage();
    await openProgram(page, ['INPUT A', 'ADC B', 'C = A + B', 'FOR I = 1 TO 3', 'NEXT', 'STOP']);
    await page.fill('#adc1', '5');
    await page.keyboard.press('F9');
    await page.waitForSelector('#input-dialog[open]', WAIT);
    await page.fill('#input-field', '21');
    await page.click('#input-accept');
    await waitPausedAt(page, 5);
    for (const [letter, notice, line] of [
      ['C', 'C: set by the assignment at line 3', 2],
      ['I', 'I: set by the FOR step (NEXT) at line 5', 4],
      ['A', 'A: set by the INPUT answer at line 1', 0],
      ['B', 'B: set by the ADC1 field at line 2', 1],
    ]) {
      // Back to the present between two searches: the history bar's end.
      await page.click(`input[aria-label="Variable ${letter}"]`, { button: 'right' });
      await page.click('#debug-menu >> text=Go back to where this was set');
      await waitNotice(page, notice);
      await waitPausedAt(page, line);
      await page.evaluate(() => {
        const bar = document.getElementById('history');
        bar.value = bar.max;
        bar.dispatchEvent(new Event('change'));
      });
      await waitPausedAt(page, 5);
    }
    assert.deepEqual(page.problems, []);
  });
});

describe('set next statement', () => {
  test('Ctrl+Shift+F10 and the editor menu move the next statement; a line without one is refused', async () => {
    const page = await openPage();
    await openProgram(page, ['A = 1', 'A = 2', '', 'A = 3', 'PRINT A']);
    await page.keyboard.press('F8');
    await page.keyboard.press('F8');
    await waitPausedAt(page, 1);
    await caretTo(page, 2);
    await page.keyboard.press('Control+Shift+F10');
    await waitNotice(page, 'Set next statement: no statement starts in line 3');
    await waitPausedAt(page, 1);
    await caretTo(page, 4);
    await page.keyboard.press('Control+Shift+F10');
    await waitPausedAt(page, 4);
    // And back up with the editor's right button.
    await page.locator('.cm-line').nth(3).click({ button: 'right' });
    await page.click('#debug-menu >> text=Set next statement');
    await waitPausedAt(page, 3);
    await page.keyboard.press('F9');
    await waitConsole(page, '3');
    await waitState(page, 'Reset');
    await waitVariable(page, 'A', '3');
    // Not paused: said, nothing moves.
    await caretTo(page, 4);
    await page.keyboard.press('Control+Shift+F10');
    await waitNotice(page, 'Set next statement: pause the run first');
    assert.deepEqual(page.problems, []);
  });
});

describe('the panels on any screen, for any user', () => {
  test('no accessibility faults with the panels filled, a menu and the option dialog open', async () => {
    const page = await openPage();
    await openProgram(page, ['FOR I = 1 TO 2', 'GOSUB 100', 'NEXT', 'END', '100 DAC I', 'RETURN']);
    await page.fill('#watch-entry', 'I*2');
    await page.press('#watch-entry', 'Enter');
    await page.fill('#watch-entry', 'I/0');
    await page.press('#watch-entry', 'Enter');
    await setOption(page, 0, 'Log message...', '"I=";I');
    await caretTo(page, 4);
    await page.keyboard.press('Control+B');
    await page.keyboard.press('F9');
    await waitPausedAt(page, 4);
    await waitFrames(page, ['GOSUB 100    line 2', 'FOR I TO 2    line 1']);
    await waitWatches(page, [['I*2', '2', false], ['I/0', 'Division by zero', true]]);
    await page.waitForFunction(() => document.getElementById('log').textContent === '1: I=0', null, WAIT);
    await expectAccessible(page, 'at a pause with the panels filled');
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'debug-panels.png') });
    await gutterMenu(page, 4);
    await expectAccessible(page, 'with a line menu open');
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'debug-menu.png') });
    await page.click('#debug-menu >> text=Hit count...');
    await page.waitForSelector('#option-dialog[open]', WAIT);
    await expectAccessible(page, 'with the option dialog open');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#option-dialog', { ...WAIT, state: 'hidden' });
    await page.click('input[aria-label="Variable I"]', { button: 'right' });
    await expectAccessible(page, "with a variable's menu open");
    await page.keyboard.press('Escape');
    await page.waitForSelector('#debug-menu', { ...WAIT, state: 'hidden' });
    assert.deepEqual(page.problems, []);
  });

  test('on a phone the panels share the Variables view, in view, and a frame shows its line in the editor', async () => {
    const page = await openPage({ width: 390, height: 844 });
    await page.click('#v-editor');
    await openProgram(page, ['GOSUB 100', 'END', '100 A = 7', 'RETURN']);
    await page.click('#v-variables');
    await page.fill('#watch-entry', 'A*3');
    await page.press('#watch-entry', 'Enter');
    await page.click('#v-editor');
    await caretTo(page, 3);
    await page.keyboard.press('Control+B');
    await page.click('#b-run');
    await waitPausedAt(page, 3);
    await page.click('#v-variables');
    await waitFrames(page, ['GOSUB 100    line 1']);
    await waitWatches(page, [['A*3', '21', false]]);
    // The controls, the grid (whose cells scroll inside it) and the watch's
    // value in view; each control 44 px high at least.
    const boxes = await page.$$eval('#debug input, #debug button, #variables .grid, #watch-body td.value', (all) => all.map((e) => {
      const r = e.getBoundingClientRect();
      // Not clipped by a scrolling part of the panel, nor spilling out of its section.
      const shown = ['.scroll', 'section', '#debug'].every((outer) => {
        const clip = e.closest(outer)?.getBoundingClientRect() ?? r;
        return r.top >= clip.top && r.bottom <= clip.bottom;
      });
      return { id: e.id || e.getAttribute('aria-label') || e.textContent, control: e.matches('input, button'),
        r: [r.left, r.top, r.right, r.bottom, r.width, r.height], shown };
    }));
    assert.equal(boxes.length, 5);
    for (const { id, control, r, shown } of boxes) {
      assert.ok(r[0] >= 0 && r[1] >= 0 && r[2] <= 390 && r[3] <= 844 && shown, `${id} in view: ${r}`);
      if (control) assert.ok(r[5] >= 44, `${id} is ${r[4]}x${r[5]}`);
    }
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'debug-phone.png') });
    await expectAccessible(page, 'the panels on a phone');
    await page.click('#stack-list button');
    await page.waitForFunction(() => document.getElementById('workbench').dataset.view === 'editor', null, WAIT);
    assert.deepEqual(page.problems, []);
  });
});
