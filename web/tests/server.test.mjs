// The page's server (serve.mjs, `make run-web`): it answers what it cannot
// decode with an error and goes on serving, and sends text compressed.
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { after, before, test } from 'node:test';
import { serve } from '../serve.mjs';

const WEB_DIR = process.env.WEB_DIR ?? resolve(dirname(fileURLToPath(import.meta.url)), '../../build/web');
let server, port;
before(async () => {
  server = await serve(WEB_DIR, 0);
  port = server.address().port;
});
after(() => server?.close());

// One request with the path exactly as written: status, headers, body.
function get(path, headers = {}) {
  return new Promise((ok, fail) => {
    const req = request({ host: '127.0.0.1', port, path, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', fail);
    req.end();
  });
}

test('malformed paths get an error answer and the server goes on', async () => {
  for (const [path, status] of [['/%E0%A4%A', 400], ['/%', 400], ['/%C0%AF', 400], ['/../../etc/passwd', 404],
    ['/%2e%2e/%2e%2e/etc/passwd', 404], ['/..%2f..%2fetc%2fpasswd', 403], ['/no-such-file.js', 404]]) {
    assert.equal((await get(path)).status, status, path);
  }
  const page = await get('/');
  assert.equal(page.status, 200);
  assert.ok(page.body.toString().includes('<title>Orvale Simulator</title>'));
});

test('the page\'s files are served compressed to a client that takes it, and plain to one that does not', async () => {
  for (const name of ['index.html', 'worker.js', 'interpreter.wasm']) {
    const file = readFileSync(join(WEB_DIR, name));
    const plain = await get(`/${name}`);
    assert.equal(plain.headers['content-encoding'], undefined, name);
    assert.ok(plain.body.equals(file), name);
    const gzip = await get(`/${name}`, { 'Accept-Encoding': 'gzip' });
    assert.equal(gzip.headers['content-encoding'], 'gzip', name);
    assert.ok(gunzipSync(gzip.body).equals(file), name);
    assert.ok(gzip.body.length < file.length / 2, `${name}: ${gzip.body.length} of ${file.length}`);
    const br = await get(`/${name}`, { 'Accept-Encoding': 'gzip, deflate, br' });
    assert.equal(br.headers['content-encoding'], 'br', name);
    assert.ok(brotliDecompressSync(br.body).equals(file), name);
  }
  // WebAssembly is compiled while it arrives only when it comes as such.
  assert.equal((await get('/interpreter.wasm')).headers['content-type'], 'application/wasm');
});

test('a file changed since it was last sent compressed is sent as it is now', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'orvale-serve-'));
  const own = await serve(dir, 0);
  try {
    const fetchScript = () => new Promise((ok, fail) => {
      request({ host: '127.0.0.1', port: own.address().port, path: '/a.js', headers: { 'Accept-Encoding': 'br' } }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => ok(brotliDecompressSync(Buffer.concat(chunks)).toString()));
      }).on('error', fail).end();
    });
    for (const text of ['first', 'the second, longer text', 'the third, same length!']) {
      writeFileSync(join(dir, 'a.js'), text);
      assert.equal(await fetchScript(), text);
    }
  } finally {
    own.close();
    rmSync(dir, { recursive: true });
  }
});
