import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';

const SCRIPT = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));
const SECRET = 'do-not-serve-9f31';

// A page folder with one file of each kind, and a secret beside it that must never leave.
let dir, root, server, base;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-serve-'));
  root = path.join(dir, 'web');
  const files = {
    'index.html': '<!doctype html><title>page</title>',
    'src/a.js': 'export const a = 1;\n',
    'src/b.mjs': 'export const b = 2;\n',
    'assets/anchors.json': '{"x":1}',
    'assets/cat.png': Buffer.from([0x89, 0x50, 0x4e, 0x47]),
    'style.css': 'body{}',
    'notes.txt': 'plain',
    'data.bin': 'raw',
    'parts/index.html': 'parts index',
    'empty/.keep': '',
  };
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    fs.writeFileSync(path.join(root, name), text);
  }
  fs.writeFileSync(path.join(dir, 'secret.txt'), SECRET);
  fs.symlinkSync(path.join(dir, 'secret.txt'), path.join(root, 'link.txt'));
  ({ server, url: base } = await serve(0, root));
});
after(() => {
  server?.close();
  server?.closeAllConnections();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Sends the request target exactly as written (fetch would normalise "../" away).
function raw(target, method = 'GET') {
  const { port } = server.address();
  return new Promise((resolve, reject) => {
    const sock = net.connect(port, '127.0.0.1', () => {
      sock.write(`${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`, 'latin1');
    });
    const chunks = [];
    sock.on('data', (c) => chunks.push(c));
    sock.on('error', reject);
    sock.on('end', () => {
      const text = Buffer.concat(chunks).toString('latin1');
      const [head, ...rest] = text.split('\r\n\r\n');
      const type = /^content-type: *(.*)$/im.exec(head)?.[1];
      resolve({ status: Number(head.split(' ')[1]), type, body: rest.join('\r\n\r\n') });
    });
  });
}

test('serve resolves with the address on 127.0.0.1 and a real port', () => {
  assert.match(base, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  assert.notEqual(server.address().port, 0);
  assert.equal(server.address().address, '127.0.0.1');
});

test('files are served with their content types', async () => {
  const cases = [
    ['/', 'text/html; charset=utf-8', '<!doctype html><title>page</title>'],
    ['/index.html', 'text/html; charset=utf-8', '<!doctype html><title>page</title>'],
    ['/index.html?desktop=1', 'text/html; charset=utf-8', '<!doctype html><title>page</title>'],
    ['/src/a.js', 'text/javascript', 'export const a = 1;\n'],
    ['/src/b.mjs', 'text/javascript', 'export const b = 2;\n'],
    ['/assets/anchors.json', 'application/json', '{"x":1}'],
    ['/style.css', 'text/css', 'body{}'],
    ['/data.bin', 'application/octet-stream', 'raw'],
    ['/parts/', 'text/html; charset=utf-8', 'parts index'],
    ['/src/%61.js', 'text/javascript', 'export const a = 1;\n'],
  ];
  for (const [target, type, body] of cases) {
    const res = await fetch(base + target.slice(1));
    assert.equal(res.status, 200, target);
    assert.equal(res.headers.get('content-type'), type, target);
    assert.equal(await res.text(), body, target);
  }
  const png = await fetch(base + 'assets/cat.png');
  assert.equal(png.headers.get('content-type'), 'image/png');
  assert.deepEqual([...new Uint8Array(await png.arrayBuffer())], [0x89, 0x50, 0x4e, 0x47]);
});

test('missing files and folders without an index answer 404', async () => {
  for (const target of ['/nope.js', '/src/', '/src', '/empty/', '/index.html/x', '/src/a.js.png']) {
    const res = await raw(target);
    assert.equal(res.status, 404, target);
  }
  assert.equal((await raw('/src/', 'HEAD')).status, 404);
});

test('no path reaches a file outside the page folder', async () => {
  const targets = [
    '/../secret.txt',
    '/src/../../secret.txt',
    '/%2e%2e/secret.txt',
    '/%2E%2E%2Fsecret.txt',
    '/src%2f..%2f..%2fsecret.txt',
    '/..%5csecret.txt',
    '/..\\secret.txt',
    '/%00/../secret.txt',
    '/index.html%00',
    '/%2e%2e%2f%2e%2e%2f%2e%2e%2fetc%2fpasswd',
    `/${'%2e%2e/'.repeat(12)}etc/passwd`,
    `/%2F${dir.slice(1)}/secret.txt`,
    `//${dir.slice(1)}/secret.txt`,
    `${dir}/secret.txt`,
    'http://127.0.0.1/../secret.txt',
    '/%',
    '/link.txt',
  ];
  for (const target of targets) {
    const res = await raw(target);
    assert.ok([400, 404].includes(res.status), `${target}: ${res.status}`);
    assert.ok(!res.body.includes(SECRET), target);
  }
  // A raw NUL never gets past the request line either.
  const nul = await raw('/index.html\0');
  assert.ok([400, 404].includes(nul.status));
});

test('only GET and HEAD are answered', async () => {
  const head = await raw('/src/a.js', 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(head.type, 'text/javascript');
  assert.equal(head.body, '');
  assert.equal((await raw('/src/a.js', 'POST')).status, 405);
});

test('the real page folder is served, modules as JavaScript', async () => {
  const { server: real, url } = await serve(0);
  try {
    const res = await fetch(url + 'src/rig.js');
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'text/javascript');
    assert.match(await res.text(), /export function solve/);
    assert.equal((await fetch(url + 'serve.mjs')).headers.get('content-type'), 'text/javascript');
  } finally {
    real.close();
    real.closeAllConnections();
  }
});

test('run as a script it prints the address it serves', async () => {
  const child = spawn(process.execPath, [SCRIPT, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    const line = await new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (c) => {
        out += c;
        if (out.includes('\n')) resolve(out.split('\n')[0]);
      });
      child.on('exit', (code) => reject(new Error(`exited ${code}`)));
    });
    const m = /^Velmo page at (http:\/\/127\.0\.0\.1:(\d+)\/)$/.exec(line);
    assert.ok(m, line);
    assert.notEqual(m[2], '0');
    assert.equal((await fetch(m[1] + 'src/poses.js')).status, 200);
  } finally {
    child.kill();
  }
});

test('a bad port argument is refused with a message', async () => {
  for (const arg of ['abc', '70000', '-1']) {
    const child = spawn(process.execPath, [SCRIPT, arg], { stdio: ['ignore', 'pipe', 'pipe'] });
    let err = '';
    child.stderr.on('data', (c) => { err += c; });
    const code = await new Promise((resolve) => child.on('exit', resolve));
    assert.equal(code, 1, arg);
    assert.match(err, /not a port number/, arg);
  }
});
