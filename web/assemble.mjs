#!/usr/bin/env node
// assemble.mjs PARTS OUT - writes the page's index.html and sw.js into OUT
// (build.sh runs it last).
//   index.html: web/index.html with each style sheet and script it names
//     (<link rel="stylesheet" href="F">, <script src="F"></script>) put in
//     place from PARTS, so that the first response holds everything the
//     page needs to become interactive: one round trip, not three.
//   sw.js: web/sw.js with the list of files to keep for offline use set to
//     the files in OUT.
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = dirname(fileURLToPath(import.meta.url));
const [parts, out] = process.argv.slice(2).map((p) => resolve(p));

const part = (name) => readFileSync(join(parts, name), 'utf8');
// A script's text must not end the element early or open a comment that
// the HTML parser would read as script data's escape.
function scriptText(name) {
  const text = part(name).trim();
  if (/<\/script|<!--/i.test(text)) throw new Error(`assemble: ${name} holds "</script" or "<!--": it cannot be put in the page`);
  return text;
}

let page = readFileSync(join(web, 'index.html'), 'utf8');
let inlined = 0;
page = page.replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => {
  ++inlined;
  return `<style>\n${part(name).trim()}\n</style>`;
});
page = page.replace(/<script( type="module")? src="([^"]+)"><\/script>/g, (_, module, name) => {
  ++inlined;
  return `<script${module ?? ''}>${scriptText(name)}</script>`;
});
if (/<(link rel="stylesheet"|script[^>]* src=)/.test(page) || inlined === 0)
  throw new Error('assemble: web/index.html names a style sheet or script this step does not put in place');
writeFileSync(join(out, 'index.html'), page);

const files = readdirSync(out).filter((f) => !f.startsWith('.') && f !== 'sw.js').sort();
const sw = readFileSync(join(web, 'sw.js'), 'utf8');
const list = /^const FILES = \[.*\];$/m;
if (!list.test(sw)) throw new Error('assemble: web/sw.js has no "const FILES = [...];" line');
writeFileSync(join(out, 'sw.js'), sw.replace(list, () => `const FILES = ${JSON.stringify(['./', ...files])};`));
