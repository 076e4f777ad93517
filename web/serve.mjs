// Static server for trying the page in a browser: serves this folder on 127.0.0.1.
//   node web/serve.mjs [port]      (default 8080; 0 picks a free port)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const HOST = '127.0.0.1';
const DEFAULT_PORT = 8080;

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.json': 'application/json',
  '.png': 'image/png',
  '.css': 'text/css',
};
const FALLBACK_TYPE = 'application/octet-stream';

class Refused extends Error {
  constructor(status) {
    super(String(status));
    this.status = status;
  }
}

const inside = (root, p) => p === root || p.startsWith(root + path.sep);

// Maps a request target to a file under root, or throws Refused. Nothing outside root is
// touched: the path is checked before any lookup, and again after symlinks are resolved.
async function locate(root, target) {
  const raw = target.split(/[?#]/, 1)[0];
  if (!raw.startsWith('/') || raw.includes('\\')) throw new Refused(400);
  let rel;
  try {
    rel = decodeURIComponent(raw);
  } catch {
    throw new Refused(400);
  }
  if (rel.includes('\0') || rel.includes('\\')) throw new Refused(400);
  if (rel.split('/').some((seg) => seg === '..')) throw new Refused(400);
  let file = path.resolve(root, '.' + rel);
  if (!inside(root, file)) throw new Refused(400);

  let stat = await statOrNull(file);
  if (stat?.isDirectory()) {
    file = path.join(file, 'index.html');
    stat = await statOrNull(file);
  }
  if (!stat?.isFile()) throw new Refused(404);
  const real = await fs.promises.realpath(file);
  if (!inside(root, real)) throw new Refused(404);
  return { file: real, size: stat.size };
}

async function statOrNull(file) {
  try {
    return await fs.promises.stat(file);
  } catch (err) {
    if (err.code === 'ENOENT' || err.code === 'ENOTDIR') return null;
    throw err;
  }
}

function reply(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  res.end(text + '\n');
}

function handler(root) {
  return async (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.setHeader('Allow', 'GET, HEAD');
      return reply(res, 405, 'method not allowed');
    }
    let found;
    try {
      found = await locate(root, req.url);
    } catch (err) {
      if (err instanceof Refused) return reply(res, err.status, err.status === 404 ? 'not found' : 'bad request');
      console.error(`serve: ${req.url}: ${err.message}`);
      return reply(res, 500, 'server error');
    }
    const type = TYPES[path.extname(found.file).toLowerCase()] ?? FALLBACK_TYPE;
    res.writeHead(200, { 'Content-Type': type, 'Content-Length': found.size });
    if (req.method === 'HEAD') return res.end();
    const stream = fs.createReadStream(found.file);
    stream.on('error', (err) => {
      console.error(`serve: ${found.file}: ${err.message}`);
      res.destroy();
    });
    stream.pipe(res);
  };
}

// Starts the server; resolves with it and the address it serves, e.g. "http://127.0.0.1:8080/".
// `root` defaults to this folder; tests may point it at a fixture.
export async function serve(port = DEFAULT_PORT, root = HERE) {
  const realRoot = await fs.promises.realpath(root);
  const server = http.createServer(handler(realRoot));
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const url = `http://${HOST}:${server.address().port}/`;
  return { server, url };
}

function parsePort(arg) {
  if (arg === undefined) return DEFAULT_PORT;
  const port = /^\d+$/.test(arg) ? Number(arg) : NaN;
  if (!(port >= 0 && port <= 65535)) throw new Error(`not a port number: ${arg}`);
  return port;
}

async function main() {
  let port;
  try {
    port = parsePort(process.argv[2]);
    const { url } = await serve(port);
    console.log(`Velmo page at ${url}`);
  } catch (err) {
    console.error(`serve: ${err.message}`);
    process.exit(1);
  }
}

const invoked = process.argv[1] && pathToFileURL(fs.realpathSync(process.argv[1])).href;
if (invoked === import.meta.url) main();
