#!/usr/bin/env node
// orvale-run under node: the native runner's own code compiled to
// WebAssembly (orvale-run-core.cjs beside this file). Same options, texts
// and exit statuses: node orvale-run.mjs [OPTIONS] PROGRAM
//
// It runs on a worker thread for the sake of a larger call stack: the
// expression evaluator recurses a few frames per "(", and a program may nest
// 9999 of them. Output goes straight to file descriptors 1 and 2.
import { Worker } from 'node:worker_threads';

const worker = new Worker(new URL('./orvale-run-core.cjs', import.meta.url), {
  argv: process.argv.slice(2),
  resourceLimits: { stackSizeMb: 64 },
});
worker.on('error', (error) => {
  process.stderr.write(`orvale-run: ${error && error.stack ? error.stack : error}\n`);
  process.exit(70);
});
worker.on('exit', (code) => process.exit(code));
