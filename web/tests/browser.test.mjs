// The page in a real browser (Debian's chromium, headless, driven by
// playwright-core): typing, running, stepping, stopping, input, the board,
// the grid, the kept program and a shared link.
//   node --test web/tests/browser.test.mjs   (the page built into build/web)
// Environment: WEB_DIR (default build/web), CHROMIUM (default /usr/bin/chromium),
// SCREENSHOTS=DIR to write the documentation's pictures there.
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

// Playwright starts the browser with a new, empty profile (--user-data-dir) of its own.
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

// Each test's pages close after it: a page left open keeps drawing its
// frames and its worker keeps running, so that every later test would share
// the machine with all the pages before it.
async function closePages() {
  for (const context of browser?.contexts() ?? []) await context.close();
}

// A fresh page in a fresh context (its own local storage), of a browser
// that has seen the page before (a first visit opens an example) unless
// `firstVisit`.
async function openPage(context, url = base, { firstVisit = false, viewport = { width: 1020, height: 800 } } = {}) {
  if (!context) {
    context = await browser.newContext({ viewport });
    if (!firstVisit) await context.addInitScript(() => {
      try {
        localStorage.setItem('orvale-simulator.visited', '1');
      } catch {
        // about:blank keeps nothing
      }
    });
  }
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.problems = problems;
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]', WAIT);
  return page;
}

// Types the program into the editor as a user does (the first key makes the
// state Modified, so the next Run loads it).
async function typeProgram(page, lines) {
  await page.click('.cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  await page.keyboard.type(lines.join('\n'));
}

// Opens a program the way the Open button does.
async function openProgram(page, name, text) {
  await page.setInputFiles('#open-file', { name, mimeType: 'text/plain', buffer: Buffer.from(text, 'latin1') });
  await waitState(page, 'Reset');
}

// Waits until this tab's program, kept in the browser, holds `text`.
const waitKept = (page, text) =>
  page.waitForFunction((t) => {
    const id = sessionStorage.getItem('orvale-simulator.tab');
    return (localStorage.getItem('orvale-simulator.program.' + id) ?? '').includes(t);
  }, text, WAIT);
const consoleText = (page) => page.textContent('#console');
const waitConsole = (page, text) =>
  page.waitForFunction((t) => document.getElementById('console').textContent.includes(t), text, WAIT);
// The console view follows its model at the next frame: wait for the text.
const waitConsoleIs = (page, text) =>
  page.waitForFunction((t) => document.getElementById('console').textContent === t, text, WAIT);
const waitState = (page, state) =>
  page.waitForFunction((s) => document.getElementById('state').textContent === s, state, WAIT);
const variable = (page, letter) => page.inputValue(`input[aria-label="Variable ${letter}"]`);
const waitVariable = (page, letter, value) =>
  page.waitForFunction(([l, v]) => document.querySelector(`input[aria-label="Variable ${l}"]`).value === v, [letter, value], WAIT);
const runLine = (page) =>
  page.evaluate(() => {
    const lines = [...document.querySelectorAll('.cm-line')];
    return lines.findIndex((l) => l.classList.contains('cm-runline'));
  });

describe('the workbench page', () => {
  afterEach(closePages);
  test('a typed program runs, prints on the console and drives the board', async () => {
    const page = await openPage();
    await waitConsole(page, 'Orvale Ver. 1.5A\nOutput console\n');
    assert.equal(await page.textContent('#state'), 'Idle');
    await page.check('#in2');
    await typeProgram(page, ['REM board', 'TSTB A,2', 'TSTB B,3', 'IF A=1 THEN SETB 1', 'DAC 42',
      'FOR I = 1 TO 3', 'PRINT I, I*I', 'NEXT', 'PRINT "done";A;B', 'END']);
    assert.equal(await page.textContent('#state'), 'Modified');
    await page.keyboard.press('F9');
    await waitConsole(page, 'done10');
    assert.match(await consoleText(page), /Output console\n\n1 {7}1\n2 {7}4\n3 {7}9\ndone10\n$/);
    assert.equal(await page.getAttribute('#lamp1', 'class'), 'lamp on');
    assert.equal(await page.getAttribute('#lamp2', 'class'), 'lamp');
    assert.equal(await page.inputValue('#dac'), '   42');
    await waitState(page, 'Reset');
    assert.equal(await variable(page, 'I'), '4');
    // Run again at once: the program is still loaded.
    await page.click('#b-clear');
    await waitConsoleIs(page, '\n'.repeat(9) + 'Orvale Console\n');
    await page.click('#b-run');
    await waitConsole(page, 'done10');
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'web.png') });
    assert.deepEqual(page.problems, []);
  });

  test('the page is interactive before its worker and its highlighter: a Run pressed then is carried out', async () => {
    // The worker's script and the highlighter's module are held back until
    // the program is typed and Run pressed.
    const context = await browser.newContext({ viewport: { width: 1020, height: 800 } });
    await context.addInitScript(() => localStorage.setItem('orvale-simulator.visited', '1'));
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const asked = [];
    await context.route(/\/(worker|tools)\.js$/, async (route) => {
      asked.push(new URL(route.request().url()).pathname);
      await held;
      await route.continue();
    });
    const page = await openPage(context);
    await typeProgram(page, ['FOR I = 1 TO 2', 'PRINT "early";I', 'NEXT']);
    await page.click('#b-run');
    assert.equal(await consoleText(page), '');
    assert.equal(await page.locator('#editor [class^="ob-a"]').count(), 0);
    assert.deepEqual(asked.sort(), ['/tools.js', '/worker.js']);
    release();
    await waitConsole(page, 'early1\nearly2\n');
    assert.match(await consoleText(page), /Output console\n\nearly1\nearly2\n$/);
    await waitState(page, 'Reset');
    // The scanner has joined the editor: the keywords are coloured.
    await page.waitForSelector('#editor [class^="ob-a"]', WAIT);
    assert.equal(await page.textContent('.cm-content'), 'FOR I = 1 TO 2PRINT "early";INEXT');
    assert.deepEqual(page.problems, []);
  });

  test('when the page cannot hand the worker its WebAssembly, the worker fetches it itself', async () => {
    const context = await browser.newContext({ viewport: { width: 1020, height: 800 } });
    await context.addInitScript(() => localStorage.setItem('orvale-simulator.visited', '1'));
    let refused = 0;
    await context.route(/\/interpreter\.wasm$/, (route) => (refused++ === 0 ? route.abort() : route.continue()));
    const page = await openPage(context);
    await typeProgram(page, ['PRINT "fetched"']);
    await page.keyboard.press('F9');
    await waitConsole(page, 'fetched');
    // The page's request refused, the worker's answered (the service
    // worker, registered after the first answer, may ask once more).
    assert.ok(refused >= 2, `${refused} requests`);
    assert.deepEqual(page.problems, []);
  });

  test('the console wraps at 48 characters and an error shows in the status line', async () => {
    const page = await openPage();
    await typeProgram(page, [`PRINT "${'x'.repeat(60)}"`, 'GOTO 5']);
    await page.keyboard.press('F9');
    await page.waitForFunction(() => document.getElementById('error').textContent !== '', null, WAIT);
    assert.equal(await page.textContent('#error'), 'ERROR: Undefined label in line 2');
    await waitConsole(page, `${'x'.repeat(49)}\n${'x'.repeat(11)}\n\nERROR:7,2\n`);
    assert.ok((await consoleText(page)).endsWith(`${'x'.repeat(49)}\n${'x'.repeat(11)}\n\nERROR:7,2\n`));
    await waitState(page, 'Reset');
    // The next Run clears the error.
    await page.keyboard.press('F9');
    await waitConsole(page, 'ERROR:7,2\n' + 'x'.repeat(49));
  });

  test('Step pauses before each statement with its line marked and the grid shown', async () => {
    const page = await openPage();
    await typeProgram(page, ['A = 5', 'B = A * 2', 'PRINT A + B']);
    await page.keyboard.press('F8');
    await waitState(page, 'Stopped');
    assert.equal(await runLine(page), 0);
    assert.equal(await variable(page, 'A'), '0');
    await page.keyboard.press('F8');
    await page.waitForFunction(() => document.querySelectorAll('.cm-line')[1].classList.contains('cm-runline'), null, WAIT);
    await waitState(page, 'Stopped');
    assert.equal(await variable(page, 'A'), '5');
    assert.equal(await variable(page, 'B'), '0');
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'web-step.png') });
    // A value typed into the grid while paused is what the program goes on with.
    await page.fill('input[aria-label="Variable A"]', ' $10 ');
    await page.press('input[aria-label="Variable A"]', 'Enter');
    await page.keyboard.press('F9');
    await waitConsole(page, '48');
    await waitState(page, 'Reset');
    assert.equal(await variable(page, 'B'), '32');
    // A text that does not convert: the error box, the variable unchanged.
    await page.fill('input[aria-label="Variable C"]', '12x');
    await page.press('input[aria-label="Variable C"]', 'Enter');
    await page.waitForSelector('#message-dialog[open]', WAIT);
    assert.equal(await page.textContent('#message-text'), "'12x' is not a valid integer value");
  });

  test('Stop pauses a flat-out loop, and a long DELAY does not block the page', async () => {
    const page = await openPage();
    await typeProgram(page, ['10 A = A + 1', 'GOTO 10']);
    await page.keyboard.press('F9');
    await waitState(page, 'Running');
    await page.keyboard.press('F2');
    await waitState(page, 'Stopped');
    assert.ok((await runLine(page)) >= 0);
    assert.notEqual(await variable(page, 'A'), '0');
    // Run goes on from the pause; Stop pauses it again.
    await page.keyboard.press('F9');
    await waitState(page, 'Running');
    await page.keyboard.press('F2');
    await waitState(page, 'Stopped');

    await typeProgram(page, ['PRINT "wait"', 'DELAY 30000', 'PRINT "late"']);
    await page.keyboard.press('F9');
    await waitConsole(page, 'wait');
    // The page answers during the DELAY: the console clears, a box ticks.
    await page.click('#b-clear');
    await page.check('#in4');
    await waitConsoleIs(page, '\n'.repeat(9) + 'Orvale Console\n');
    // Stop cannot pause inside the DELAY: after half a second the run is
    // ended instead, cutting the DELAY short.
    await page.keyboard.press('F2');
    await waitState(page, 'Stopped');
    await page.waitForFunction(() => !document.body.dataset.state.includes('request'), null, WAIT);
    assert.ok(!(await consoleText(page)).includes('late'));
  });

  test('INPUT asks for a line and for a key; Stop & Exit pauses the run', async () => {
    const page = await openPage();
    await page.check('#rx');
    await typeProgram(page, ['INPUT "N? ",N', 'INPUT "$",K', 'TSTB R,126', 'PRINT N*2;" ";K;" ";R']);
    await page.keyboard.press('F9');
    await page.waitForSelector('#input-dialog[open]', WAIT);
    assert.equal(await page.textContent('#input-label'), 'INPUT command: Enter value!');
    await page.keyboard.press('Enter'); // an empty field is no answer
    assert.ok(await page.isVisible('#input-dialog'));
    await page.fill('#input-field', '21');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('input-label').textContent.startsWith('INPUT "$"'), null, WAIT);
    await page.keyboard.press('a');
    await waitConsole(page, '42 97 0');
    assert.match(await consoleText(page), /N\? 21\n42 97 0\n$/);
    assert.equal(await page.isChecked('#rx'), false);

    await typeProgram(page, ['INPUT A', 'PRINT "after"']);
    await page.keyboard.press('F9');
    await page.waitForSelector('#input-dialog[open]', WAIT);
    await page.click('#input-cancel');
    await waitState(page, 'Stopped');
    assert.equal(await runLine(page), 1);
  });

  test('the ADC fields are read trimmed, the selected one marked', async () => {
    const page = await openPage();
    await page.fill('#adc1', ' 7 ');
    await page.fill('#adc2', '$10');
    await typeProgram(page, ['ADC A', 'SETB 128', 'ADC B', 'PRINT A;",";B']);
    await page.keyboard.press('F9');
    await waitConsole(page, '7,16');
    assert.equal(await page.inputValue('#adc1'), '7');
    assert.match(await page.getAttribute('#adc2', 'class'), /selected/);
    assert.doesNotMatch(await page.getAttribute('#adc1', 'class'), /selected/);
  });

  // Chromium's worker holds about 3500 levels of "(" on its call stack (the
  // native build and the node runner hold 9999): deeper ones end the run
  // with an error in the status line, and the next run works as usual.
  test('9999 nested parentheses end with an error, and the page runs on', async () => {
    const page = await openPage();
    await openProgram(page, 'deep.bas', 'A=' + '('.repeat(9997) + '\r\n');
    await page.click('#b-run');
    await page.waitForFunction(() => document.getElementById('error').textContent.startsWith('ERROR:'), null, WAIT);
    assert.match(await page.textContent('#error'), /^ERROR: .* in line [12]$/);
    await waitState(page, 'Reset');
    await openProgram(page, 'nested.bas', 'A=' + '('.repeat(3000) + '7' + ')'.repeat(3000) + '\r\nPRINT A\r\n');
    await page.click('#b-run');
    await waitConsole(page, '\n7\n');
    await openProgram(page, 'after.bas', 'PRINT "still here"\r\n');
    await page.click('#b-run');
    await waitConsole(page, 'still here');
    assert.deepEqual(page.problems, []);
  });

  test('the program is kept across a reload and shared with a link', async () => {
    const page = await openPage();
    await typeProgram(page, ['REM kept \xe9', 'PRINT "shared"']);
    await waitKept(page, 'shared');
    await page.reload();
    await page.waitForSelector('body[data-ready="1"]', WAIT);
    assert.equal(await page.textContent('.cm-content'), 'REM kept \xe9PRINT "shared"');
    await waitState(page, 'Reset');

    await page.click('#b-share');
    await page.waitForSelector('#message-dialog[open]', WAIT);
    const link = await page.inputValue('#message-field');
    assert.ok(link.startsWith(base + '#program='), link);

    // A browser with nothing kept opens the link straight away.
    const other = await openPage(undefined, link);
    assert.equal(await other.textContent('.cm-content'), 'REM kept \xe9PRINT "shared"');
    await other.keyboard.press('F9');
    await waitConsole(other, 'shared');

    // One with another program kept asks first.
    await typeProgram(other, ['PRINT "mine"']);
    await waitKept(other, 'mine');
    await other.goto('about:blank');
    await other.goto(link);
    await other.waitForSelector('#message-dialog[open]', WAIT);
    if (SHOTS) await other.screenshot({ path: join(SHOTS, 'web-shared-link.png') });
    await other.click('#message-buttons button:text("Keep mine")');
    await other.waitForSelector('body[data-ready="1"]', WAIT);
    assert.equal(await other.textContent('.cm-content'), 'PRINT "mine"');
    // The link pasted into the same tab: only the fragment changes.
    await other.goto(link);
    await other.waitForSelector('#message-dialog[open]', WAIT);
    await other.click('#message-buttons button:text("Replace")');
    await other.waitForSelector('body[data-ready="1"]', WAIT);
    assert.equal(await other.textContent('.cm-content'), 'REM kept \xe9PRINT "shared"');
  });

  test('a downloaded program keeps its 8-bit bytes and has CR LF line ends', async () => {
    const page = await openPage();
    const text = 'REM \xe9\xff\r\nPRINT "\xa7"\r\n';
    await openProgram(page, 'bytes.bas', text);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#b-save')]);
    assert.equal(download.suggestedFilename(), 'bytes.bas');
    const stream = await download.createReadStream();
    const chunks = [];
    for await (const c of stream) chunks.push(c);
    assert.equal(Buffer.concat(chunks).toString('latin1'), text);
  });

  // --- going back in time: the same programs and moments as the
  // workbench's history tests (tests/runcontrol/history_ui_test.cpp) ---

  test('Step back retraces the run, and F8 goes forward over the same moments', async () => {
    const page = await openPage();
    await openProgram(page, 'passes.bas', PASSES);
    const seen = await stepThrough(page);
    assert.ok(seen.length > 10, String(seen.length));
    assert.ok(seen.at(-1).includes('pass 3'));
    // From the end (the run is over) back to statement 1.
    for (let i = seen.length - 2; i >= 0; --i) {
      await press(page, 'Shift+F8');
      await expectPaused(page);
      assert.equal(await views(page), seen[i], `statement ${i + 1}`);
      assert.equal(await page.textContent('#history-text'), `statement ${i + 1} of ${seen.length}`);
    }
    // The oldest statement: nothing before it, said so.
    await press(page, 'Shift+F8');
    await expectPaused(page);
    assert.equal(await views(page), seen[0]);
    assert.equal(await page.textContent('#notice'), 'This is the start of the recorded run');
    // Forward again: the same moments (replayed), then the same end.
    for (let i = 1; i < seen.length; ++i) {
      await press(page, 'F8');
      if (i + 1 < seen.length) await expectPaused(page);
      else await expectEnded(page);
      assert.equal(await views(page), seen[i], `forward to ${i + 1}`);
    }
    assert.deepEqual(page.problems, []);
  });

  test('Reverse continue goes back to each pass of a breakpoint, then to the start', async () => {
    const page = await openPage();
    await openProgram(page, 'passes.bas', PASSES);
    // A breakpoint on the PRINT line, by a click in the gutter.
    await page.click('.cm-breakpoints .cm-gutterElement >> nth=4');
    await page.waitForSelector('.breakpoint', WAIT);
    const passes = [];
    await press(page, 'F9');
    for (let pass = 1; pass <= 3; ++pass) {
      await expectPaused(page);
      assert.equal(await runLine(page), 4);
      passes.push(await views(page));
      await press(page, 'F9');
    }
    await expectEnded(page);
    const end = await views(page);
    for (let pass = 3; pass >= 1; --pass) {
      await press(page, 'Shift+F9');
      await expectPaused(page);
      assert.equal(await views(page), passes[pass - 1], `pass ${pass}`);
    }
    await press(page, 'Shift+F9');
    await expectPaused(page);
    assert.match(await page.textContent('#history-text'), /^statement 1 of \d+$/);
    assert.equal(await runLine(page), 0);
    // Run goes forward to the breakpoints again, then to the same end.
    for (let pass = 1; pass <= 3; ++pass) {
      await press(page, 'F9');
      await expectPaused(page);
      assert.equal(await views(page), passes[pass - 1], `forward to pass ${pass}`);
    }
    await press(page, 'F9');
    await expectEnded(page);
    assert.equal(await views(page), end);
    // Ctrl+B at the caret's line takes the breakpoint away again.
    await page.evaluate(() => document.querySelectorAll('.cm-line')[4].scrollIntoView());
    await page.click('.cm-line >> nth=4');
    await page.keyboard.press('Control+B');
    await page.waitForFunction(() => document.querySelectorAll('.breakpoint').length === 0, null, WAIT);
    assert.deepEqual(page.problems, []);
  });

  test('the history bar moves the run to any recorded statement', async () => {
    const page = await openPage();
    await openProgram(page, 'passes.bas', PASSES);
    const seen = await stepThrough(page);
    assert.equal(await page.textContent('#history-text'), `statement ${seen.length} of ${seen.length}`);
    assert.equal(await page.isEnabled('#history'), true);
    await seekBar(page, 1); // to the start
    await expectPaused(page);
    assert.equal(await views(page), seen[0]);
    assert.equal(await page.inputValue('#history'), '1');
    // Keys on the slider: one statement a press.
    await page.focus('#history');
    for (let i = 1; i <= 4; ++i) {
      await press(page, 'ArrowRight');
      await expectPaused(page);
      assert.equal(await views(page), seen[i]);
    }
    // To the far end: the run is over again, as it ended.
    await seekBar(page, seen.length);
    await expectEnded(page);
    assert.equal(await views(page), seen.at(-1));
    // Into the middle; the bar says where.
    const at = Math.floor(seen.length / 2);
    await seekBar(page, at);
    await expectPaused(page);
    assert.equal(await views(page), seen[at - 1]);
    assert.equal(await page.textContent('#history-text'), `statement ${at} of ${seen.length}`);
    // Running, the bar cannot move, and Step back says why.
    await press(page, 'F9');
    await openProgram(page, 'delay.bas', 'A=1\r\nSETB 2\r\nB=2\r\n10 DELAY 30000\r\nGOTO 10\r\n');
    await press(page, 'F9');
    await page.waitForFunction(() => document.getElementById('lamp2').classList.contains('on'), null, WAIT);
    await press(page, 'Shift+F8');
    await page.waitForFunction(() => document.body.dataset.settled === '1', null, WAIT);
    assert.equal(await page.textContent('#notice'), 'Pause the run (F2) to go back in its history');
    assert.equal(await page.textContent('#history-text'), 'running: pause to move in the history');
    assert.equal(await page.isEnabled('#history'), false);
    await press(page, 'F2');
    assert.deepEqual(page.problems, []);
  });
});

describe('nothing lost, links with limits, a first visit', () => {
  afterEach(closePages);
  const menu = async (page, item) => {
    if (!(await page.isVisible('#file-menu'))) await page.click('#m-file');
    await page.click(`#file-menu [role=menuitem]:has-text(${JSON.stringify(item)})`);
  };
  const recentItems = async (page) => {
    await page.click('#m-file');
    const items = await page.$$eval('#file-menu [role=group][aria-label=Recent] [role=menuitem]', (l) => l.map((e) => e.textContent));
    await page.keyboard.press('Escape');
    return items;
  };
  const editorText = (page) => page.textContent('.cm-content');

  test('each tab keeps its own program; the others stay in File > Recent', async () => {
    const a = await openPage();
    const b = await openPage(a.context());
    await typeProgram(a, ['PRINT "from A"']);
    await waitKept(a, 'from A');
    await typeProgram(b, ['PRINT "from B"']);
    await waitKept(b, 'from B');
    await a.reload();
    await a.waitForSelector('body[data-ready="1"]', WAIT);
    assert.equal(await editorText(a), 'PRINT "from A"');
    assert.deepEqual(await recentItems(a), ['NoName.Bas: PRINT "from B"']);
    // B's program taken from the list: A's text changed since it was
    // opened, so the desktop's question comes first.
    await menu(a, 'PRINT "from B"');
    await a.waitForSelector('#message-dialog[open]', WAIT);
    assert.equal(await a.textContent('#message-text'), 'The program has changed since it was last saved.\nDo you want to save the changes?');
    await a.click('#message-buttons button:text("Discard")');
    assert.equal(await editorText(a), 'PRINT "from B"');
    assert.ok((await recentItems(a)).includes('NoName.Bas: PRINT "from A"'));
    assert.deepEqual([...a.problems, ...b.problems], []);
  });

  test('a duplicated tab goes on under a key of its own with the same text', async () => {
    const tabKey = (page) => page.evaluate(() => sessionStorage.getItem('orvale-simulator.tab'));
    const a = await openPage();
    await typeProgram(a, ['PRINT "before"']);
    await waitKept(a, 'before');
    const key = await tabKey(a);
    // The browser's Duplicate: a new tab with a copy of the session storage.
    const b = await a.context().newPage();
    b.problems = [];
    b.on('pageerror', (e) => b.problems.push(e.message));
    await b.addInitScript((k) => {
      if (sessionStorage.getItem('orvale-simulator.tab') === null) sessionStorage.setItem('orvale-simulator.tab', k);
    }, key);
    await b.goto(base);
    await b.waitForSelector('body[data-ready="1"]', WAIT);
    await b.waitForFunction((k) => sessionStorage.getItem('orvale-simulator.tab') !== k, key, WAIT);
    assert.equal(await editorText(b), 'PRINT "before"');
    await typeProgram(a, ['PRINT "original"']);
    await typeProgram(b, ['PRINT "copy"']);
    await waitKept(a, 'original');
    await waitKept(b, 'copy');
    for (const [page, text] of [[a, 'PRINT "original"'], [b, 'PRINT "copy"']]) {
      const before = await tabKey(page);
      await page.reload();
      await page.waitForSelector('body[data-ready="1"]', WAIT);
      assert.equal(await editorText(page), text);
      assert.equal(await tabKey(page), before); // a reload is no duplicate
    }
    assert.equal(await tabKey(a), key);
    assert.deepEqual([...a.problems, ...b.problems], []);
  });

  test('Open and New ask about changed text, Save focused, Cancel keeps it', async () => {
    const page = await openPage();
    await typeProgram(page, ['PRINT "changed"']);
    for (const command of ['New', 'Open...']) {
      await menu(page, command);
      await page.waitForSelector('#message-dialog[open]', WAIT);
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Save');
      await page.click('#message-buttons button:text("Cancel")');
      assert.equal(await editorText(page), 'PRINT "changed"', command);
    }
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), (async () => {
      await menu(page, 'Open...');
      await page.click('#message-buttons button:text("Discard")');
    })()]);
    await chooser.setFiles({ name: 'other.bas', mimeType: 'text/plain', buffer: Buffer.from('PRINT "other"\r\n') });
    await page.waitForFunction(() => document.querySelector('.cm-content').textContent === 'PRINT "other"', null, WAIT);
    // Unchanged since it was opened: New asks nothing.
    await menu(page, 'New');
    await page.waitForFunction(() => document.querySelector('.cm-content').textContent === '', null, WAIT);
    assert.equal(await page.isVisible('#message-dialog'), false);
    assert.deepEqual(page.problems, []);
  });

  test('after Share the address keeps no program: a reload shows the newer text', async () => {
    const page = await openPage();
    await typeProgram(page, ['PRINT "first"']);
    await page.click('#b-share');
    await page.waitForSelector('#message-dialog[open]', WAIT);
    const link = await page.inputValue('#message-field');
    assert.ok(link.includes('#program='));
    await page.click('#message-buttons button:text("OK")');
    assert.ok(!page.url().includes('#'), page.url());
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('\nPRINT "second"');
    await waitKept(page, 'second');
    await page.reload();
    await page.waitForSelector('body[data-ready="1"]', WAIT);
    assert.equal(await editorText(page), 'PRINT "first"PRINT "second"');
    assert.equal(await page.isVisible('#message-dialog'), false);

    // A link over a program of the tab's own: Keep mine is the default,
    // and the link's program goes to File > Recent.
    await page.goto(link);
    await page.waitForSelector('#message-dialog[open]', WAIT);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Keep mine');
    await page.keyboard.press('Enter');
    await page.waitForSelector('body[data-ready="1"]', WAIT);
    assert.equal(await editorText(page), 'PRINT "first"PRINT "second"');
    assert.equal(await page.textContent('#page-note'), "The link's program is kept in File > Recent.");
    assert.ok((await recentItems(page)).includes('Shared.bas: PRINT "first"'));
    // Replace: the link's program opens, the address drops it, ours is kept.
    await page.goto(link);
    await page.waitForSelector('#message-dialog[open]', WAIT);
    await page.click('#message-buttons button:text("Replace")');
    await page.waitForFunction(() => document.querySelector('.cm-content').textContent === 'PRINT "first"', null, WAIT);
    assert.ok(!page.url().includes('#'), page.url());
    assert.equal(await page.textContent('#page-note'), 'Your program is kept in File > Recent.');
    assert.ok((await recentItems(page)).includes('NoName.Bas: PRINT "first"'));
    assert.deepEqual(page.problems, []);
  });

  test('damaged, cut and oversized links say what is wrong and keep the program', async () => {
    const page = await openPage();
    await typeProgram(page, ['PRINT "mine"']);
    await waitKept(page, 'mine');
    const pack = (text) => page.evaluate(async (t) => {
      const bytes = new Uint8Array(t.length).map((_, i) => t.charCodeAt(i));
      const out = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
      const packed = new Uint8Array(await new Response(out).arrayBuffer());
      let s = '';
      for (const b of packed) s += String.fromCharCode(b);
      return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    }, text);
    const good = await pack('PRINT "' + 'abcdefghij'.repeat(200) + '"\r\n'.repeat(50));
    const bomb = await pack(' '.repeat(3 << 20)); // a few KB that unpack to 3 MB
    assert.ok(bomb.length < 20000, String(bomb.length));
    const cases = [
      ['cut short', good.slice(0, good.length >> 1), 'This link is cut short'],
      ['damaged', 'AAAA' + good.slice(4), 'This link is damaged'],
      ['not base64', 'ab$cd', 'This link is damaged'],
      ['unpacks past 1 MB', bomb, "This link's program is larger than 1 MB"],
      ['too long to unpack', 'A'.repeat(1_400_004), 'This link is too long'],
    ];
    for (const [what, packed, message] of cases) {
      await page.goto(base + '#program=' + packed);
      await page.waitForSelector('#message-dialog[open]', WAIT);
      const text = await page.textContent('#message-text');
      assert.ok(text.startsWith(message), `${what}: ${text}`);
      assert.ok(text.endsWith('It was not opened; the program in the editor stays as it was.'), text);
      if (SHOTS && what === 'cut short') await page.screenshot({ path: join(SHOTS, 'web-broken-link.png') });
      await page.click('#message-buttons button:text("OK")');
      assert.equal(await editorText(page), 'PRINT "mine"', what);
      assert.ok(!page.url().includes('#'), what);
      await page.goto('about:blank');
      await page.goto(base);
      await page.waitForSelector('body[data-ready="1"]', WAIT);
    }
    assert.deepEqual(page.problems, []);
  });

  test('blocked or full storage: the page works and says programs will not be kept', async () => {
    const blocked = await browser.newContext({ viewport: { width: 1020, height: 800 } });
    await blocked.addInitScript(() => {
      for (const name of ['localStorage', 'sessionStorage'])
        Object.defineProperty(window, name, { get() { throw new DOMException('The operation is insecure.', 'SecurityError'); } });
    });
    const full = await browser.newContext({ viewport: { width: 1020, height: 800 } });
    await full.addInitScript(() => {
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key.startsWith('orvale-simulator.program.')) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return setItem.call(this, key, value);
      };
    });
    for (const [context, note] of [[blocked, "This browser blocks the page's storage: programs will not be kept when the page closes."],
      [full, "The browser's storage for this page is full: programs will not be kept when the page closes."]]) {
      const page = await openPage(context);
      await typeProgram(page, ['PRINT "still runs"']);
      await page.keyboard.press('F9');
      await waitConsole(page, 'still runs');
      await page.waitForFunction((t) => document.getElementById('page-note').textContent === t, note, WAIT);
      assert.deepEqual(page.problems, []);
    }
  });

  test('Tab leaves the editor without ending a pause', async () => {
    const page = await openPage();
    await typeProgram(page, ['A = 1', 'B = 2', 'PRINT A + B']);
    await page.keyboard.press('F8');
    await waitState(page, 'Stopped');
    await page.focus('.cm-content');
    for (const key of ['Shift', 'Control', 'Tab']) await press(page, key);
    await page.evaluate(() => (document.body.dataset.settled = '0'));
    await page.keyboard.press('F8'); // the pause goes on: the next statement
    await expectPaused(page);
    assert.equal(await runLine(page), 1);
    assert.notEqual(await page.evaluate(() => document.activeElement.className), 'cm-content');
  });

  test('a first visit opens the blink example with a hint; File > Examples has the others', async () => {
    const page = await openPage(undefined, base, { firstVisit: true });
    assert.match(await editorText(page), /^REM Lamps that blink/);
    assert.equal(await page.isVisible('#hint'), true);
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'web-first-visit.png') });
    await page.keyboard.press('F9');
    await waitConsole(page, 'blinked 5 rounds');
    await menu(page, 'hello.bas');
    await page.waitForFunction(() => document.querySelector('.cm-content').textContent.startsWith('REM'), null, WAIT);
    assert.equal(await page.title(), 'Orvale Simulator - hello.bas');
    assert.equal(await page.isVisible('#hint'), false);
    // The second visit: the kept program, no example, no hint.
    await page.reload();
    await page.waitForSelector('body[data-ready="1"]', WAIT);
    assert.equal(await page.title(), 'Orvale Simulator - hello.bas');
    assert.equal(await page.isVisible('#hint'), false);
    assert.deepEqual(page.problems, []);
  });
});

describe('any screen, any user, offline', () => {
  afterEach(closePages);
  const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  // Every rule of axe-core (all impacts, best practices included) over the
  // whole page as it is now.
  async function expectAccessible(page, where) {
    if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: AXE });
    const violations = await page.evaluate(async () =>
      (await window.axe.run(document, { resultTypes: ['violations'] })).violations.map((v) =>
        `${v.impact} ${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
    assert.deepEqual(violations, [], where);
  }

  test('no accessibility faults at the start, in a run, at a pause, in the dialogs', async () => {
    const page = await openPage(undefined, base, { firstVisit: true });
    assert.equal(await page.isVisible('#hint'), true);
    await expectAccessible(page, 'the start page');

    // A run that lights a lamp, selects ADC2 and writes the DAC: the states
    // are said, the greyed ADC field and the DAC's red are readable.
    await typeProgram(page, ['SETB 128', 'ADC A', 'DAC 321', 'SETB 2', '10 A = A + 1', 'GOTO 10']);
    await page.keyboard.press('F9');
    await waitState(page, 'Running');
    await page.waitForFunction(() => document.getElementById('lamp2').getAttribute('aria-checked') === 'true', null, WAIT);
    assert.equal(await page.getAttribute('#lamp1', 'aria-checked'), 'false');
    assert.equal(await page.getAttribute('#adc2', 'aria-current'), 'true');
    assert.equal(await page.getAttribute('#adc1', 'aria-current'), 'false');
    assert.equal(await page.inputValue('#dac'), '  321');
    await expectAccessible(page, 'during a run');

    // A pause: the line marked, the changed values marked, the history bar in use.
    await page.keyboard.press('F2');
    await expectPaused(page);
    assert.ok((await runLine(page)) >= 0);
    await expectAccessible(page, 'at a pause, with the history bar');

    await typeProgram(page, ['INPUT "N? ",N', 'PRINT N']);
    await page.keyboard.press('F9');
    await page.waitForSelector('#input-dialog[open]', WAIT);
    await expectAccessible(page, 'with the input dialog open');
    await page.click('#input-cancel');
    await waitState(page, 'Stopped');

    // Help: the dialect in brief and the keys, from F1 or the menu bar.
    await page.keyboard.press('F1');
    await page.waitForSelector('#help-dialog[open]', WAIT);
    const help = await page.textContent('#help-dialog');
    for (const words of ['Signed 16-bit integers that wrap', 'ERROR:code,line', 'Shift+F8', 'Step back', 'Ctrl+B'])
      assert.ok(help.includes(words), words);
    await expectAccessible(page, 'with Help open');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#help-dialog', { ...WAIT, state: 'hidden' });
    await page.click('#m-help');
    await page.waitForSelector('#help-dialog[open]', WAIT);
    await page.click('#help-close');
    await page.click('#m-file');
    await expectAccessible(page, 'with the File menu open');
    assert.deepEqual(page.problems, []);
  });

  test('keyboard only: type a program, step it and read a variable', async () => {
    const page = await openPage();
    // Tab from the top of the page to the editor.
    const focused = () => page.evaluate(() => {
      const e = document.activeElement;
      return e.getAttribute('aria-label') ?? e.id ?? '';
    });
    for (let i = 0; (await focused()) !== 'Program'; ++i) {
      assert.ok(i < 10, 'the editor is reached with Tab');
      await page.keyboard.press('Tab');
    }
    await page.keyboard.type('A = 6\nB = A * 7\nPRINT B');
    for (let i = 0; i < 3; ++i) {
      await press(page, 'F8');
      await expectPaused(page);
    }
    assert.equal(await runLine(page), 2);
    // On through the tool strip and the board to the grid: B's value.
    for (let i = 0; (await focused()) !== 'Variable B'; ++i) {
      assert.ok(i < 40, 'the grid is reached with Tab');
      await press(page, 'Tab');
    }
    assert.equal(await page.evaluate(() => document.activeElement.value), '42');
    // The pause went on all along: F9 ends the run.
    await page.keyboard.press('F9');
    await waitState(page, 'Reset');
    await waitConsole(page, '42');
  });

  // Every control is inside the viewport, in one of the narrow screen's
  // views at least, and the page never scrolls sideways; on a phone every
  // control is at least 44 px both ways.
  for (const [width, height] of [[390, 844], [1920, 1080]]) {
    test(`at ${width}x${height} every control is in view and the input dialog works`, async () => {
      const page = await openPage(undefined, base, { viewport: { width, height } });
      const narrow = width < 700;
      assert.equal(await page.isVisible('#views'), narrow);
      const seen = new Set();
      let all = [];
      for (const view of narrow ? ['editor', 'board', 'console', 'variables'] : ['']) {
        if (view) await page.click(`#v-${view}`);
        const layout = await page.evaluate(() => {
          const name = (e) => e.id || e.getAttribute('aria-label') || e.textContent;
          // The view buttons are there on a narrow screen only.
          const controls = [...document.querySelectorAll('#window button, #window input:not([type=file]), #window .cm-editor, #console')]
            .filter((e) => e.closest('#views') === null || getComputedStyle(document.getElementById('views')).display !== 'none');
          const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
          const grid = document.querySelector('#variables .grid');
          return {
            scrolls: document.documentElement.scrollWidth > document.documentElement.clientWidth,
            all: controls.map(name),
            shown: controls.filter((e) => e.getClientRects().length > 0).map((e) => {
              const r = e.getBoundingClientRect();
              // The grid's cells scroll inside it: the grid is what must be in view.
              const box = grid.contains(e) ? grid.getBoundingClientRect() : r;
              return { name: name(e), inside: inside(box), width: r.width, height: r.height, text: e.matches('.cm-editor, #console') };
            }),
          };
        });
        assert.equal(layout.scrolls, false, `${view}: no sideways scrolling`);
        all = layout.all;
        for (const c of layout.shown) {
          assert.ok(c.inside, `${view}: ${c.name} inside the viewport`);
          if (narrow && !c.text) assert.ok(c.width >= 44 && c.height >= 44, `${view}: ${c.name} is ${c.width}x${c.height}`);
          seen.add(c.name);
        }
        if (SHOTS && view === 'board') await page.screenshot({ path: join(SHOTS, 'web-phone.png') });
      }
      assert.deepEqual(all.filter((n) => !seen.has(n)), [], 'every control can be reached');
      if (narrow) await expectAccessible(page, 'on a phone');

      // The input dialog fits and takes an answer by touch.
      if (narrow) await page.click('#v-editor');
      await typeProgram(page, ['INPUT "N? ",N', 'PRINT N*2']);
      await page.click('#b-run');
      await page.waitForSelector('#input-dialog[open]', WAIT);
      for (const id of ['input-dialog', 'input-label', 'input-field', 'input-accept', 'input-cancel']) {
        const r = await page.locator(`#${id}`).boundingBox();
        assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height, `${id} in view`);
      }
      await page.fill('#input-field', '21');
      await page.click('#input-accept');
      if (narrow) await page.click('#v-console');
      await waitConsole(page, '42');
      assert.deepEqual(page.problems, []);
    });
  }

  test('a second visit works offline', async () => {
    // A server of its own, shut down before the reload: nothing answers but
    // what the page kept.
    const own = await serve(WEB_DIR, 0);
    const url = `http://127.0.0.1:${own.address().port}/`;
    const page = await openPage(undefined, url);
    await typeProgram(page, ['PRINT "offline"']);
    await waitKept(page, 'offline');
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, WAIT);
    own.closeAllConnections();
    await new Promise((done) => own.close(done));
    await page.context().setOffline(true);
    await page.reload();
    await page.waitForSelector('body[data-ready="1"]', WAIT);
    assert.equal(await page.textContent('.cm-content'), 'PRINT "offline"');
    await page.keyboard.press('F9');
    await waitConsole(page, 'offline');
    // The highlighter, which comes after the page, is kept too.
    await page.waitForSelector('#editor [class^="ob-a"]', WAIT);
    assert.deepEqual(page.problems, []);
  });
});

const PASSES = 'A=0\r\n10 A=A+1\r\nSETB A\r\nDAC A*10\r\nPRINT "pass ";A\r\nCLRB A\r\nIF A<3 THEN GOTO 10\r\nB=A*2\r\nEND';

// A key press, then the page settled: every command it sent carried out.
async function press(page, key) {
  await page.evaluate(() => (document.body.dataset.settled = '0'));
  await page.keyboard.press(key);
}
async function settled(page) {
  await page.waitForFunction(() => document.body.dataset.settled === '1', null, WAIT);
}
// Paused at a statement (the history can be moved in), or over.
async function expectPaused(page) {
  await settled(page);
  await page.waitForFunction(() => document.getElementById('state').textContent === 'Stopped' &&
    document.body.dataset.paused === '1' &&
    document.getElementById('history-text').textContent.startsWith('statement'), null, WAIT).catch(async (e) => {
    throw new Error(`${e.message}: ${await page.textContent('#state')}, ${await page.textContent('#history-text')}, ${await page.textContent('#notice')}`);
  });
}
async function expectEnded(page) {
  await settled(page);
  await waitState(page, 'Reset');
}
// What the page shows of a moment: the marked line, the grid, the lamps,
// the DAC and the console.
function views(page) {
  return page.evaluate(() => {
    const lines = [...document.querySelectorAll('.cm-line')];
    const grid = [...document.querySelectorAll('#grid-body input')].map((i) => i.value);
    const lamps = [1, 2, 3, 4].map((n) => (document.getElementById(`lamp${n}`).classList.contains('on') ? '1' : '0'));
    return [`line ${lines.findIndex((l) => l.classList.contains('cm-runline'))}`, `grid ${grid.join(',')}`,
      `lamps ${lamps.join('')}`, `dac ${document.getElementById('dac').value.trim()}`,
      `console ${document.getElementById('console').textContent.split('\n').join('|')}`].join('; ');
  });
}
// Steps from the first statement to the end with F8, keeping the views at
// every pause and at the end.
async function stepThrough(page) {
  const seen = [];
  await press(page, 'F8');
  for (;;) {
    // Paused at the next statement, or over (a run that reached its end
    // shows Reset once the page has answered its end notice).
    await page.waitForFunction(() => document.body.dataset.settled === '1' &&
      (document.getElementById('state').textContent === 'Reset' ||
       (document.getElementById('state').textContent === 'Stopped' && document.body.dataset.paused === '1')), null, WAIT);
    if ((await page.textContent('#state')) === 'Reset') break;
    await expectPaused(page);
    seen.push(await views(page));
    await press(page, 'F8');
  }
  await expectEnded(page);
  seen.push(await views(page));
  return seen;
}
// The history bar's slider moved to `position` (as a drag ends there).
async function seekBar(page, position) {
  await page.evaluate((p) => {
    document.body.dataset.settled = '0';
    const slider = document.getElementById('history');
    slider.value = String(p);
    slider.dispatchEvent(new Event('change'));
  }, position);
}
