// The page inside the host: the real bridge script over a fake message channel stands in for the
// native side, and records every message that the page posts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openBrowser, openPage, waitFrames, state, until, pixel, inkIn, shot } from './page-helpers.js';

const BRIDGE = fs.readFileSync(new URL('../../desktop/host/src/bundle/bridge.js', import.meta.url), 'utf8');

// The native side of the channel: remembers messages, answers null, or refuses set_interactive.
function fakeChannel(refuse) {
  window.__posted = [];
  window.webkit = {
    messageHandlers: {
      velmo: {
        postMessage(msg) {
          window.__posted.push(JSON.parse(JSON.stringify(msg)));
          if (refuse && msg.cmd === 'set_interactive') return Promise.reject('window gone');
          return Promise.resolve(null);
        },
      },
    },
  };
}

const hostInit = (refuse = false) => `(${fakeChannel})(${refuse});\n${BRIDGE}`;

let env;
before(async () => { env = await openBrowser(); });
after(async () => { await env?.close(); });

const posted = (page) => page.evaluate(() => window.__posted);
const deliver = (page, event, payload) => page.evaluate(([e, p]) => window.__velmoHost.__deliver(e, p), [event, payload]);

test('in the host the page subscribes to its four events, stands on the window edge and hides its buttons', async () => {
  const { page, context, errors } = await openPage(env, '?desktop=1&shapes', { init: hostInit() });
  assert.deepEqual(await posted(page), ['cursor', 'feed', 'wand', 'settings'].map((event) => ({ cmd: 'plugin:event|listen', args: { event } })));
  assert.deepEqual(await page.evaluate(() => ({ ...window.velmo })), { taskbarTop: null });
  assert.equal(await page.evaluate(() => 'setMode' in window.velmo), false);
  assert.equal(await state(page, (m) => m.world.groundY), 540);
  assert.equal(await page.evaluate(() => document.body.classList.contains('desktop')), true);
  for (const id of ['#ui', '#gear', '#panel']) assert.equal(await page.isVisible(id), false, id);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundImage), 'none');
  assert.equal((await pixel(page, 5, 530))[3], 0, 'no fake taskbar');
  const S = await state(page, (m) => m.cat.S);
  assert.ok(await inkIn(page, { x: 480 - 45 * S, y: 540 - 81 * S, w: 90 * S, h: 81 * S }) > 1500, 'the cat is drawn');
  await shot(page, 'host');

  // a number in taskbarTop, 0 included, is the ground line; a setMode there hears every edit
  await page.evaluate(() => {
    window.velmo.taskbarTop = 0;
    window.velmo.setMode = (mode) => { window.__modes = [...(window.__modes || []), mode]; };
  });
  await waitFrames(page, 2);
  assert.equal(await state(page, (m) => m.world.groundY), 0);
  await deliver(page, 'settings', null);
  await page.selectOption('select[name=face]', 'flat');
  assert.deepEqual(await page.evaluate(() => window.__modes), ['taskbar']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('before its script runs the page shows nothing: a host may show that first paint', async () => {
  const prepare = (context) => context.route('**/src/main.js', (r) => r.fulfill({ status: 404, body: '' }));
  const { page, context } = await openPage(env, '?desktop=1', { init: hostInit(), prepare });
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundImage), 'none');
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgba(0, 0, 0, 0)');
  for (const id of ['#ui', '#panel']) assert.equal(await page.isVisible(id), false, id);
  await context.close();
});

test('"desktop" without the bridge keeps the ground line on the fake taskbar but draws no band', async () => {
  const { page, context } = await openPage(env, '?desktop=0&shapes');
  assert.equal(await page.evaluate(() => 'velmo' in window), false);
  assert.equal(await state(page, (m) => m.world.groundY), 540 - 48);
  assert.equal((await pixel(page, 5, 530))[3], 0);
  assert.equal(await page.isVisible('#ui'), false);
  await context.close();
});

test('"settings" opens the editor; "다 했어요" closes it and makes the window click-through', async () => {
  for (const refuse of [false, true]) {
    const { page, context, errors } = await openPage(env, '?desktop=1&shapes', { init: hostInit(refuse) });
    await deliver(page, 'settings', null);
    await deliver(page, 'settings', null);
    assert.equal(await page.isVisible('#panel'), true);
    assert.equal(await page.textContent('#done'), '다 했어요');
    if (!refuse) await shot(page, 'host-editor');
    const box = await page.$eval('#panel', (p) => { const r = p.getBoundingClientRect(); return [r.left + r.width / 2, r.bottom]; });
    assert.ok(Math.abs(box[0] - 480) < 1, 'centred');
    assert.ok(Math.abs(box[1] - (540 - 200)) < 1, 'bottom 200 px above the window edge');

    await page.selectOption('select[name=legs]', 'short');
    await page.click('#done');
    assert.equal(await page.isVisible('#panel'), false, 'closed whatever the host answers');
    await page.waitForTimeout(50);
    const sent = (await posted(page)).slice(4);
    assert.deepEqual(sent, [{ cmd: 'set_interactive', args: { on: false } }]);
    assert.deepEqual(errors, [], `refused: ${refuse}`);
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('velmo.look'))).legs, 'short');
    await context.close();
  }
});

test('the editor keeps its place where it fits, else stays whole inside a short window, else scrolls itself', async () => {
  const { page, context, errors } = await openPage(env, '?desktop=1&shapes', { init: hostInit(), viewport: { width: 960, height: 900 } });
  await deliver(page, 'settings', null);
  const measure = () => page.evaluate(() => {
    const p = document.getElementById('panel');
    const r = p.getBoundingClientRect();
    const page = document.scrollingElement;
    return { top: r.top, bottom: r.bottom, centre: r.left + r.width / 2, scrolls: p.scrollHeight > p.clientHeight + 1, pageOverflows: page.scrollHeight > innerHeight || page.scrollTop !== 0 };
  });
  const h = (await measure()).bottom - (await measure()).top;
  // 516: a 1920 x 1080 screen at GDK_SCALE=2 less a panel
  for (const height of [h + 300, 516, h + 212, h + 100, h - 80, 150]) {
    await page.setViewportSize({ width: 960, height: Math.round(height) });
    const H = await page.evaluate(() => innerHeight);
    const got = await measure();
    const where = `window ${H} px high, panel ${h} px`;
    assert.ok(Math.abs(got.centre - 480) < 1, `centred: ${where}`);
    assert.equal(got.pageOverflows, false, `the page does not scroll: ${where}`);
    if (H - 200 - h >= 12) {
      assert.ok(Math.abs(got.bottom - (H - 200)) < 1, `bottom 200 px above the window edge: ${where}: ${got.bottom}`);
      assert.equal(got.scrolls, false, where);
    } else if (h <= H - 24) {
      assert.ok(Math.abs(got.top - 12) < 1 && Math.abs(got.bottom - (12 + h)) < 1, `whole, 12 px below the top: ${where}: ${got.top}-${got.bottom}`);
      assert.equal(got.scrolls, false, where);
    } else {
      assert.ok(Math.abs(got.top - 12) < 1 && Math.abs(got.bottom - (H - 12)) < 1, `12 px from both edges: ${where}: ${got.top}-${got.bottom}`);
      assert.equal(got.scrolls, true, `the panel scrolls: ${where}`);
    }
  }
  await shot(page, 'host-editor-short');
  // the first row and the button both reachable in the shortest window
  await page.selectOption('select[name=coat]', 'black');
  await page.click('#done');
  assert.equal(await page.isVisible('#panel'), false);
  assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('velmo.look'))).coat, 'black');
  assert.deepEqual(errors, []);
  await context.close();
});

test('"cursor" events move the pointer: gaze, petting and the wand follow them', async () => {
  const { page, context, errors } = await openPage(env, '?desktop=1&shapes', { init: hostInit() });
  await waitFrames(page, 2);
  const head = await state(page, (m) => m.cat.headWorld());
  await deliver(page, 'cursor', { x: head.x, y: head.y });
  assert.deepEqual(await state(page, (m) => [m.world.mouse, m.world.petting]), [{ x: head.x, y: head.y }, false]);
  await deliver(page, 'cursor', { x: head.x + 3, y: head.y + 2 });
  assert.equal(await state(page, (m) => m.world.petting), true, 'the second event on the head pets');

  await deliver(page, 'cursor', { x: head.x, y: head.y - 300 });
  assert.ok(await until(page, (m) => m.cat.st.look.y < -0.3), 'the cat looks up at the pointer');
  assert.equal(await state(page, (m) => m.world.petting), false);

  await deliver(page, 'wand', null);
  await deliver(page, 'cursor', { x: -40, y: -25 });
  await waitFrames(page, 2);
  const w = await state(page, (m) => ({ on: m.wandOn, mouse: m.world.mouse, tip: m.rope[0] }));
  assert.deepEqual(w, { on: true, mouse: { x: -40, y: -25 }, tip: { ...w.tip, x: -110, y: -85 } }, 'positions off the window are used unchanged');
  await deliver(page, 'wand', null);
  assert.equal(await state(page, (m) => m.wandOn), false, 'a second "wand" puts it away');

  await deliver(page, 'cursor', null);
  await deliver(page, 'cursor', { x: 'a', y: 3 });
  assert.deepEqual(await state(page, (m) => m.world.mouse), { x: -40, y: -25 }, 'a payload without a position is ignored');
  assert.deepEqual(errors, []);
  await context.close();
});

test('"feed" puts a bowl down, and again puts a new full one in its place', async () => {
  const { page, context, errors } = await openPage(env, '?desktop=1&shapes', { init: hostInit() });
  await deliver(page, 'feed', null);
  const first = await state(page, (m) => ({ ...m.bowl, mode: m.cat.mode }));
  assert.equal(first.mode, 'feed');
  assert.equal(first.food, 1);
  await until(page, (m, born) => m.world.now > born, { arg: first.born });
  await deliver(page, 'feed', null);
  const second = await state(page, (m) => ({ ...m.bowl, mode: m.cat.mode }));
  assert.ok(second.born > first.born);
  assert.equal(second.food, 1);
  await waitFrames(page, 2);
  await shot(page, 'host-bowl');
  assert.deepEqual(errors, []);
  await context.close();
});
