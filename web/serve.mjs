#!/usr/bin/env node
// serve.mjs [DIR] [PORT] - serves the built page on localhost (a plain
// static server: the page needs no special headers) and prints its address.
// PORT 0 picks a free port. Used by `make run-web` and the browser tests.
// Text is sent compressed to a browser that takes it; a request the server
// cannot make sense of gets an error answer and the server goes on.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream';
import { readFile } from 'node:fs/promises';
import { promisify } from 'node:util';
import { brotliCompress, gzip } from 'node:zlib';

const COMPRESS = { br: promisify(brotliCompress), gzip: promisify(gzip) };

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.bas': 'application/octet-stream',
  '.wasm': 'application/wasm',
};
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.css', '.bas', '.wasm']);

// The encoding to send a file in: brotli or gzip when the client takes it.
function encodingFor(req, file) {
  if (!COMPRESSIBLE.has(extname(file))) return null;
  const accepted = String(req.headers['accept-encoding'] ?? '');
  if (/\bbr\b/.test(accepted)) return 'br';
  if (/\bgzip\b/.test(accepted)) return 'gzip';
  return null;
}

// Each file is compressed once and kept until it changes: brotli at its best
// takes seconds for the page's scripts, and a page must not wait for that
// at every visit.
const compressed = new Map(); // file and encoding -> { mtimeMs, size, body }
async function compressedBody(file, encoding, stat) {
  const key = `${file}\0${encoding}`;
  const kept = compressed.get(key);
  if (kept && kept.mtimeMs === stat.mtimeMs && kept.size === stat.size) return kept.body;
  const body = await COMPRESS[encoding](await readFile(file));
  compressed.set(key, { mtimeMs: stat.mtimeMs, size: stat.size, body });
  return body;
}

function answer(req, res, root) {
  let path;
  try {
    path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  } catch {
    res.writeHead(400, { 'Content-Type': 'text/plain' }).end('bad request');
    return;
  }
  let file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) {
    res.writeHead(403).end();
    return;
  }
  let stat;
  try {
    if (statSync(file).isDirectory()) file = join(file, 'index.html');
    stat = statSync(file);
    if (!stat.isFile()) throw new Error('not a file');
  } catch {
    res.writeHead(404).end('not found');
    return;
  }
  const encoding = encodingFor(req, file);
  const headers = { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
  if (encoding) {
    headers['Content-Encoding'] = encoding;
    compressedBody(file, encoding, stat).then(
      (body) => res.writeHead(200, { ...headers, 'Content-Length': body.length }).end(body),
      () => res.writeHead(500).end(),
    );
    return;
  }
  res.writeHead(200, headers);
  // A client that goes away mid-answer, or a file that vanished: the
  // answer ends there, the server stays.
  pipeline(createReadStream(file), res, () => {});
}

export function serve(dir, port = 0, host = '127.0.0.1') {
  const root = resolve(dir);
  const server = createServer((req, res) => {
    try {
      answer(req, res, root);
    } catch {
      if (!res.headersSent) res.writeHead(500);
      res.end();
    }
  });
  server.on('clientError', (error, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
    else socket.destroy();
  });
  return new Promise((ok) => server.listen(port, host, () => ok(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const dir = process.argv[2] ?? 'build/web';
  const port = Number(process.argv[3] ?? 8080);
  const server = await serve(dir, port);
  console.log(`The workbench is served at http://localhost:${server.address().port}/ (Ctrl+C ends)`);
}
