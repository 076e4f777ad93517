// Hostile and unlucky stored looks in a real browser: the cat is drawn and keeps moving, a
// failing frame does not end the frame loop, and a record too big to store gives way to the
// look the user chose.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, openPage, waitFrames, state, until, inkIn, shot } from './page-helpers.js';

let env;
before(async () => { env = await openBrowser(); });
after(async () => { await env?.close(); });

const sceneInk = (page) => inkIn(page, { x: 0, y: 0, w: 960, h: 540 - 48 });

test('hostile stored looks: the cat draws from its own tables and the frames go on', async () => {
  // [stored text, part set drawn (null: shapes), scale]
  const cases = [
    ['{"hair":"constructor"}', null, 110 / 60],
    ['{"hair":"__proto__","coat":"toString","eyeL":"valueOf","eyeR":"constructor"}', null, 110 / 60],
    ['{"hair":"short","coat":"constructor","pattern":"__proto__","ears":"toString","face":"constructor"}', 'short', 110 / 60],
    ['{"__proto__":{"hair":"constructor"},"coat":"black"}', 'long', 110 / 60],
    ['{"size":1e308}', 'long', 110 / 60],
    ['{"size":1e-9}', 'long', 110 / 60],
    ['{"size":5000}', 'long', 110 / 60],
    ['{"size":300}', 'long', 5],
  ];
  for (const [i, [stored, drawnFrom, S]] of cases.entries()) {
    const { page, context, errors } = await openPage(env, '', { storage: stored });
    assert.ok(await until(page, (m) => m.world.parts.long && m.world.parts.short), stored);
    const t0 = await state(page, (m) => m.world.now);
    await waitFrames(page, 10);
    const now = await state(page, (m) => m.world.now);
    assert.ok(now > t0, `${stored}: the frames go on`);
    const drawn = await state(page, (m) => ({
      S: m.cat.S,
      tinted: Object.fromEntries(['long', 'short'].map((h) => [h, m.world.parts[h].tinted.size])),
    }));
    assert.equal(drawn.S, S, stored);
    for (const hair of ['long', 'short']) assert.equal(drawn.tinted[hair] > 0, hair === drawnFrom, `${stored}: ${hair}`);
    const ink = await sceneInk(page);
    assert.ok(ink > 1500 && ink < 0.5 * 960 * 492, `${stored}: cat pixels ${ink}`);
    assert.deepEqual(errors, [], stored);
    await shot(page, `hostile-look-${i}`);
    await context.close();
  }
});

test('a frame that throws is written once and the loop goes on; the next good frame is whole', async () => {
  const { page, context, errors } = await openPage(env, '?shapes');
  // The cat held in its pose, its routine stopped: the ink before and after is then compared
  // however many frames a busy machine takes between them.
  await state(page, (m) => {
    m.cat.timers = [];
    m.cat.tw = null;
    m.cat.gait.target = null;
  });
  await waitFrames(page, 3);
  const before = await sceneInk(page);
  await state(page, (m) => {
    const draw = m.cat.draw;
    m.cat.draw = function (ctx) {
      draw.call(this, ctx);
      throw new Error('boom');
    };
    window.undoBoom = () => { m.cat.draw = draw; };
  });
  const t0 = await state(page, (m) => m.world.now);
  await waitFrames(page, 30);
  assert.ok(await state(page, (m) => m.world.now) > t0, 'the frames go on');
  assert.equal(errors.length, 1, JSON.stringify(errors));
  assert.match(errors[0].text, /frame .*boom/);
  await page.evaluate(() => window.undoBoom());
  await waitFrames(page, 5);
  // a clip left behind by the failed frames would keep this corner from being painted
  const corner = await page.evaluate(() => {
    const ctx = document.getElementById('c').getContext('2d');
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, 4, 4);
    const alpha = ctx.getImageData(1, 1, 1, 1).data[3];
    ctx.clearRect(0, 0, 4, 4);
    return alpha;
  });
  assert.equal(corner, 255);
  const after = await sceneInk(page);
  assert.ok(Math.abs(after - before) < 0.2 * before, `ink before ${before}, after ${after}`);
  assert.equal(errors.length, 1);
  await context.close();
});

test('a stored record too big to store: the next edit is stored with the coat the user chose', async () => {
  // [stored record, what the warning names, the look afterwards: pet, mode]
  const cases = [
    [{ coat: 'gray', pet: 'x'.repeat(2e6) }, /pet/, [false, 'taskbar']],
    // a field without an editor row: kept through the first retry, at its default after the second
    [{ coat: 'gray', mode: 'x'.repeat(2e6) }, /mode/, [false, 'taskbar']],
    [{ coat: 'gray', mode: 'x'.repeat(2e6), pet: 'Momo' }, /pet.*mode/, [false, 'taskbar']],
  ];
  for (const [record, named, after] of cases) {
    const label = Object.keys(record).join();
    const { page, context, errors } = await openPage(env, '?shapes', { storage: JSON.stringify(record) });
    const warnings = [];
    page.on('console', (msg) => { if (msg.type() === 'warning') warnings.push(msg.text()); });
    // fill the rest of the quota, so that a record one character longer cannot be stored
    const padded = await page.evaluate(() => {
      let pad = '';
      for (let chunk = 1 << 22; chunk >= 1; chunk >>= 1) {
        try {
          localStorage.setItem('pad', pad + 'p'.repeat(chunk));
          pad += 'p'.repeat(chunk);
        } catch { /* too much: try a smaller chunk */ }
      }
      return pad.length;
    });
    assert.ok(padded >= 0);
    await page.click('#gear');
    await page.selectOption('select[name=coat]', 'cheese');
    const back = JSON.parse(await page.evaluate(() => localStorage.getItem('velmo.look')));
    assert.deepEqual([back.coat, 'pet' in back, back.mode], ['cheese', ...after], label);
    assert.deepEqual(await state(page, (m) => [m.look.coat, 'pet' in m.look, m.look.mode]), ['cheese', ...after], label);
    // the next edit is stored at once, and quietly
    await page.selectOption('select[name=eyeR]', 'blue');
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('velmo.look'))).eyeR, 'blue', label);
    assert.equal(warnings.length, 1, `${label}: ${JSON.stringify(warnings)}`);
    assert.match(warnings[0], named, label);
    assert.deepEqual(errors, [], label);
    await context.close();
  }
});
