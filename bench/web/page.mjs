#!/usr/bin/env node
// page.mjs [WEB_DIR] - the page under load in headless Chromium, with both
// CPU cores kept busy by other processes (BUSY=2 `yes > /dev/null`):
//   lamps: a lamp loop without DELAY (SETB 1 / CLRB 1 / GOTO 10) runs for
//          LAMP_SECONDS (60): the renderer's peak memory (the largest
//          renderer process's resident set, sampled every second), then
//          Stop's time until the status line says "Stopped";
//   print: an endless PRINT loop: the longest frame (the gap between two
//          animation frames) while it runs, and Stop's time until "Stopped"
//          over STOP_PRESSES (20) presses (Run again between them): median,
//          95th percentile, worst.
// Prints a table and the verdict against the targets (memory under 300 MB,
// Stop within 200 ms, no frame over 100 ms); exits 1 when one is missed.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = dirname(fileURLToPath(import.meta.url));
const WEB_DIR = resolve(process.argv[2] ?? resolve(here, '../../build/web'));
const LAMP_SECONDS = Number(process.env.LAMP_SECONDS ?? 60);
const PRINT_SECONDS = Number(process.env.PRINT_SECONDS ?? 20);
const STOP_PRESSES = Number(process.env.STOP_PRESSES ?? 20);
const BUSY = Number(process.env.BUSY ?? 2);
const WAIT = { timeout: 60000 };
const { serve } = await import(resolve(here, '../../web/serve.mjs'));
// playwright-core as the page's tests have it (web/node_modules).
const { chromium } = createRequire(resolve(here, '../../web/package.json'))('playwright-core');

// --- the renderer's memory --------------------------------------------------
function children() {
  const map = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!map.has(ppid)) map.set(ppid, []);
      map.get(ppid).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  return map;
}
function descendants(pid) {
  const map = children();
  const out = [];
  const todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    for (const c of map.get(p) ?? []) {
      out.push(c);
      todo.push(c);
    }
  }
  return out;
}
// The largest resident set of the browser's renderer processes, in MB.
function rendererMB(browserPid) {
  let most = 0;
  for (const pid of descendants(browserPid)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss) most = Math.max(most, Number(rss[1]) / 1024);
    } catch {
      // gone meanwhile
    }
  }
  return most;
}

// --- the page ---------------------------------------------------------------
async function openPage(browser, base) {
  const context = await browser.newContext({ viewport: { width: 1020, height: 900 } });
  const page = await context.newPage();
  page.on('crash', () => console.error('page.mjs: the page crashed'));
  page.on('pageerror', (e) => console.error('page.mjs: page error:', e.message));
  page.on('console', (m) => m.type() === 'error' && console.error('page.mjs: console:', m.text()));
  await page.goto(base);
  await page.waitForSelector('body[data-ready="1"]', WAIT);
  // Timing inside the page: the moment of each F2 and of each "Stopped",
  // and the gaps between animation frames.
  await page.evaluate(() => {
    const w = window;
    w.bench = { stopAt: 0, stoppedAt: 0, frames: [], last: 0, recording: false };
    document.addEventListener('keydown', (e) => {
      if (e.key === 'F2') {
        w.bench.stopAt = performance.now();
        w.bench.stoppedAt = 0;
      }
    }, true);
    new MutationObserver(() => {
      if (document.getElementById('state').textContent === 'Stopped' && w.bench.stopAt && !w.bench.stoppedAt)
        w.bench.stoppedAt = performance.now();
    }).observe(document.getElementById('state'), { childList: true, characterData: true, subtree: true });
    const frame = (t) => {
      if (w.bench.recording && w.bench.last) w.bench.frames.push(t - w.bench.last);
      w.bench.last = t;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  return page;
}

async function openProgram(page, text) {
  await page.setInputFiles('#open-file', { name: 'bench.bas', mimeType: 'text/plain', buffer: Buffer.from(text, 'latin1') });
  await page.waitForFunction(() => document.getElementById('state').textContent === 'Reset', null, WAIT);
}
const waitState = (page, s) =>
  page.waitForFunction((x) => document.getElementById('state').textContent === x, s, WAIT);

// Presses Stop and returns the milliseconds until "Stopped" shows.
async function stopLatency(page) {
  await page.keyboard.press('F2');
  await page.waitForFunction(() => window.bench.stoppedAt > 0, null, WAIT);
  return page.evaluate(() => window.bench.stoppedAt - window.bench.stopAt);
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- the run ----------------------------------------------------------------
const busy = [];
for (let i = 0; i < BUSY; ++i) busy.push(spawn('sh', ['-c', 'exec yes > /dev/null'], { stdio: 'ignore' }));
const server = await serve(WEB_DIR, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browserServer = await chromium.launchServer({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
const browserPid = browserServer.process().pid;
const browser = await chromium.connect(browserServer.wsEndpoint());
const results = [];
let failed = false;
function result(name, value, unit, limit) {
  const ok = value <= limit;
  if (!ok) failed = true;
  results.push([name, `${value.toFixed(1)} ${unit}`, `<= ${limit} ${unit}`, ok ? 'ok' : 'MISSED']);
}

try {
  // The lamp loop.
  {
    const page = await openPage(browser, base);
    await openProgram(page, '10 SETB 1\r\nCLRB 1\r\nGOTO 10\r\n');
    await page.keyboard.press('F9');
    await waitState(page, 'Running');
    let peak = 0;
    const end = Date.now() + LAMP_SECONDS * 1000;
    while (Date.now() < end) {
      peak = Math.max(peak, rendererMB(browserPid));
      await sleep(1000);
    }
    peak = Math.max(peak, rendererMB(browserPid));
    const stop = await stopLatency(page);
    await waitState(page, 'Stopped');
    result(`lamps ${LAMP_SECONDS} s: renderer peak memory`, peak, 'MB', 300);
    result('lamps: Stop until "Stopped"', stop, 'ms', 200);
    await page.context().close();
  }
  // The PRINT loop.
  {
    const page = await openPage(browser, base);
    await openProgram(page, '10 PRINT "line ";A\r\nA=A+1\r\nGOTO 10\r\n');
    await page.evaluate(() => (window.bench.recording = true));
    await page.keyboard.press('F9');
    await waitState(page, 'Running');
    await sleep(PRINT_SECONDS * 1000);
    const stops = [];
    for (let i = 0; i < STOP_PRESSES; ++i) {
      stops.push(await stopLatency(page));
      await page.keyboard.press('F9');
      await waitState(page, 'Running');
      await sleep(500);
    }
    await page.keyboard.press('F2');
    await waitState(page, 'Stopped');
    const frames = await page.evaluate(() => window.bench.frames);
    const lines = await page.evaluate(() => document.getElementById('console').textContent.split('\n').length);
    const dropped = await page.textContent('#console-note');
    result(`print: longest frame (${frames.length} frames)`, Math.max(...frames), 'ms', 100);
    result(`print: Stop until "Stopped", median of ${stops.length}`, percentile(stops, 50), 'ms', 200);
    result(`print: Stop until "Stopped", 95th percentile`, percentile(stops, 95), 'ms', 200);
    const over = frames.filter((f) => f > 100).length;
    results.push([`print: frames over 100 ms / 99th percentile`, `${over} / ${percentile(frames, 99).toFixed(1)} ms`, '', '']);
    results.push(['print: Stop until "Stopped", worst', `${Math.max(...stops).toFixed(1)} ms`, '', '']);
    results.push(['print: console lines laid out at the end', String(lines), '', dropped ?? '']);
    await page.context().close();
  }
} finally {
  await browser.close();
  await browserServer.close();
  server.close();
  for (const b of busy) b.kill();
}

console.log(`page under load (${BUSY} busy processes on ${(await import('node:os')).cpus().length} CPUs)`);
for (const [name, value, limit, verdict] of results)
  console.log(`${name.padEnd(48)} ${value.padStart(12)} ${limit.padStart(12)}  ${verdict}`);
process.exit(failed ? 1 : 0);
