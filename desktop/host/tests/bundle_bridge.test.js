// The bridge script run in a bare context with a scripted message handler in place of WebKit's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const SOURCE = readFileSync(process.env.VELMO_BRIDGE_JS ??
  fileURLToPath(new URL('../src/bundle/bridge.js', import.meta.url)), 'utf8');

// Values made inside the script's context have that context's prototypes.
const plain = (v) => JSON.parse(JSON.stringify(v));

// answer(message) gives the value or the promise that postMessage returns.
function page(answer) {
  const sent = [];
  const errors = [];
  const window = {
    webkit: { messageHandlers: { velmo: { postMessage: (m) => { sent.push(m); return answer(m); } } } },
  };
  const context = vm.createContext({ window, console: { error: (e) => errors.push(e) }, Promise });
  vm.runInContext(SOURCE, context);
  return { host: window.__velmoHost, sent, errors, window, context };
}

test('invoke posts {cmd, args} and resolves with the reply', async () => {
  const p = page(() => Promise.resolve({ ok: 1 }));
  assert.deepEqual(await p.host.invoke('set_interactive', { on: false }), { ok: 1 });
  assert.equal(await p.host.invoke('ping').then(() => p.sent[1].args).then(JSON.stringify), '{}');
  assert.deepEqual(p.sent.map((m) => m.cmd), ['set_interactive', 'ping']);
  assert.deepEqual(p.sent[0].args, { on: false });
});

test('invoke rejects with an Error carrying the host text', async () => {
  for (const answer of [() => Promise.reject('call "x" refused: not allowed'),
    () => Promise.reject(new Error('call "x" refused: not allowed')),
    () => { throw 'call "x" refused: not allowed'; }]) {
    const p = page(answer);
    await assert.rejects(p.host.invoke('x'), (e) => {
      assert.equal(e.constructor.name, 'Error');
      assert.equal(e.message, 'call "x" refused: not allowed');
      return true;
    });
  }
});

test('without the message handler, invoke and listen reject instead of throwing', async () => {
  const window = {};
  vm.runInContext(SOURCE, vm.createContext({ window, console, Promise }));
  await assert.rejects(window.__velmoHost.invoke('x'), /unavailable/);
  await assert.rejects(window.__velmoHost.listen('feed', () => {}), /unavailable/);
});

test('listen asks the host and delivers to every handler even when one throws', async () => {
  const p = page(() => Promise.resolve(1));
  const got = [];
  await p.host.listen('cursor', (v) => got.push(['a', v]));
  await p.host.listen('cursor', () => { throw new Error('boom'); });
  await p.host.listen('cursor', (v) => got.push(['c', v]));
  await p.host.listen('feed', (v) => got.push(['feed', v]));
  assert.deepEqual(plain(p.sent[0]), { cmd: 'plugin:event|listen', args: { event: 'cursor' } });

  p.host.__deliver('cursor', { x: 3, y: -4 });
  p.host.__deliver('feed', null);
  p.host.__deliver('wand', null); // nobody listens: nothing happens
  assert.deepEqual(plain(got), [['a', { x: 3, y: -4 }], ['c', { x: 3, y: -4 }], ['feed', null]]);
  assert.equal(p.errors.length, 1);
});

test('a refused listen rejects and its handler hears nothing', async () => {
  const p = page((m) => (m.args.event === 'secret' ? Promise.reject('refused') : Promise.resolve(1)));
  const got = [];
  await assert.rejects(p.host.listen('secret', (v) => got.push(v)), /refused/);
  p.host.__deliver('secret', 1);
  assert.equal(got.length, 0);
});

test('the bridge cannot be replaced by the page or by a second injection', () => {
  const p = page(() => 1);
  const first = p.host;
  vm.runInContext(SOURCE, p.context);
  assert.equal(p.window.__velmoHost, first);
  assert.throws(() => vm.runInContext('"use strict"; window.__velmoHost = {}', p.context));
  assert.equal(p.window.__velmoHost, first);
});
