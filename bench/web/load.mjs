#!/usr/bin/env node
// load.mjs [WEB_DIR] [--readme FILE] - the page's weight and its time to
// interactive on a mid-range laptop profile: headless Chromium with the CPU
// slowed four times (Emulation.setCPUThrottlingRate) and the network of
// DevTools' "Fast 3G" (Network.emulateNetworkConditions: 562.5 ms latency,
// 1.44 Mbit/s down, 675 kbit/s up), each run a first visit (nothing cached).
//   weight: each file's size and its size as `make run-web` sends it
//           (brotli);
//   time:   from the start of the navigation until the page is interactive
//           (the editor and every control set up) and until the worker has
//           answered (a Run is carried out at once), median of RUNS (5).
// Prints a table and the verdict against the targets (under 200 KB
// compressed, interactive within 1.5 s); with --readme it writes the same
// figures into FILE between the lines <!-- page-figures --> and
// <!-- /page-figures -->. Exits 1 when a target is missed.
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const readmeAt = args.indexOf('--readme');
const README = readmeAt >= 0 ? args.splice(readmeAt, 2)[1] : null;
const WEB_DIR = resolve(args[0] ?? resolve(here, '../../build/web'));
const RUNS = Number(process.env.RUNS ?? 5);
// CPU_RATE=1 and NETWORK=0 take the throttling away, to see what each costs.
const CPU_RATE = Number(process.env.CPU_RATE ?? 4);
const NETWORK = process.env.NETWORK !== '0';
// Every file of the built page.
const FILES = readdirSync(WEB_DIR).filter((name) => !name.startsWith('.')).sort();
const WEIGHT_KB = 200;
const INTERACTIVE_MS = 1500;
const FAST_3G = { offline: false, latency: 562.5, downloadThroughput: (1.6 * 1000 * 1000 / 8) * 0.9,
  uploadThroughput: (750 * 1000 / 8) * 0.9 };
const { serve } = await import(resolve(here, '../../web/serve.mjs'));
const { chromium } = createRequire(resolve(here, '../../web/package.json'))('playwright-core');

const kb = (bytes) => (bytes / 1024).toFixed(0);
const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};

// --- weight ----------------------------------------------------------------
const files = FILES.map((name) => {
  const bytes = readFileSync(join(WEB_DIR, name));
  return { name, size: statSync(join(WEB_DIR, name)).size, brotli: brotliCompressSync(bytes).length };
});
const total = files.reduce((t, f) => ({ size: t.size + f.size, brotli: t.brotli + f.brotli }), { size: 0, brotli: 0 });

// --- time to interactive ----------------------------------------------------
const server = await serve(WEB_DIR, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
// The server compresses each file once and keeps it (as a static server
// that sends files compressed beforehand): that is done before the runs.
for (const name of FILES) await fetch(url + name, { headers: { 'Accept-Encoding': 'br' } }).then((r) => r.arrayBuffer());
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
const runs = [];
try {
  for (let i = 0; i < RUNS; ++i) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    // The moments are taken in the page itself, as the changes happen.
    await page.addInitScript(() => {
      const seen = () => {
        const at = performance.now();
        if (window.__interactive === undefined && document.body?.dataset.ready === '1') window.__interactive = at;
        if (window.__answered === undefined && document.getElementById('console')?.textContent.includes('Output console'))
          window.__answered = at;
      };
      new MutationObserver(seen).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (NETWORK) await cdp.send('Network.emulateNetworkConditions', FAST_3G);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_RATE });
    await page.goto(url, { waitUntil: 'commit', timeout: 60000 });
    await page.waitForFunction(() => window.__interactive !== undefined && window.__answered !== undefined, null,
      { timeout: 60000, polling: 100 });
    const [interactive, answered] = await page.evaluate(() => [window.__interactive, window.__answered]);
    runs.push({ interactive, answered });
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
const interactive = median(runs.map((r) => r.interactive));
const answered = median(runs.map((r) => r.answered));

// --- report -------------------------------------------------------------------
const lines = [];
lines.push('| file | size | compressed (brotli) |', '|---|---:|---:|');
for (const f of files) lines.push(`| ${f.name} | ${kb(f.size)} KB | ${kb(f.brotli)} KB |`);
lines.push(`| **total** | **${kb(total.size)} KB** | **${kb(total.brotli)} KB** |`);
lines.push('');
const profile = [CPU_RATE !== 1 ? `${CPU_RATE}x CPU throttling` : 'no CPU throttling', NETWORK ? 'Fast 3G' : 'no network throttling'];
lines.push(`First visit under ${profile.join(' and ')} (median of ${RUNS} runs):` +
  ` interactive after ${(interactive / 1000).toFixed(2)} s, the worker's first answer after ${(answered / 1000).toFixed(2)} s` +
  ` (each run: ${runs.map((r) => (r.interactive / 1000).toFixed(2)).join(', ')} s interactive).`);
const weightOk = total.brotli < WEIGHT_KB * 1024;
const timeOk = interactive < INTERACTIVE_MS;
lines.push('');
lines.push(`Targets: under ${WEIGHT_KB} KB compressed: ${weightOk ? 'met' : 'missed'}; interactive within` +
  ` ${INTERACTIVE_MS / 1000} s: ${timeOk ? 'met' : 'missed'}.`);
const text = lines.join('\n');
console.log(text);

if (README) {
  const readme = readFileSync(README, 'utf8');
  const block = /(<!-- page-figures -->\n)[\s\S]*?(<!-- \/page-figures -->)/;
  if (!block.test(readme)) {
    console.error(`load.mjs: ${README} has no <!-- page-figures --> block`);
    process.exit(2);
  }
  writeFileSync(README, readme.replace(block, (_, open, close) => `${open}${text}\n${close}`));
  console.log(`load.mjs: the figures are written into ${README}`);
}
process.exit(weightOk && timeOk ? 0 : 1);
