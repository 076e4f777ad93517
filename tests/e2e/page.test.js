// The page in a browser: the scene on its fake taskbar, food, the wand, the look editor and its
// stored look, and the gallery.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, openPage, waitFrames, state, until, pixel, inkIn, shot } from './page-helpers.js';

let env;
before(async () => { env = await openBrowser(); });
after(async () => { await env?.close(); });

const DEFAULT = {
  coat: 'white', pattern: 'solid', hair: 'long', ears: 'fold', legs: 'normal', face: 'normal',
  eyeL: 'amber', eyeR: 'amber', size: 110, mode: 'taskbar',
};

test('the page starts cleanly and draws the cat on a 48 px dark band', async () => {
  const { page, context, errors } = await openPage(env, '?shapes');
  await waitFrames(page, 5);
  assert.deepEqual(errors, []);
  const doc = await page.evaluate(() => ({
    lang: document.documentElement.lang, title: document.title,
    order: [...document.body.children].map((e) => e.id || e.tagName),
    buttons: [...document.querySelectorAll('#ui button')].map((b) => [b.id, b.textContent, b.title]),
  }));
  assert.deepEqual(doc, {
    lang: 'ko', title: 'Velmo', order: ['c', 'ui', 'panel', 'SCRIPT'],
    buttons: [['gear', '⚙\uFE0E 꾸미기', '고양이 꾸미기'], ['feed', '🍚 밥 주기', 'F'], ['wand', '🪶 낚싯대', 'W']],
  });
  const w = await state(page, (m) => ({ ...m.world, parts: undefined, x: m.cat.x, S: m.cat.S }));
  assert.equal(w.width, 960);
  assert.equal(w.height, 540);
  assert.equal(w.groundY, 540 - 48);
  assert.equal(w.x, 480);

  const band = await pixel(page, 5, 540 - 24);
  assert.deepEqual(band.slice(0, 3), [30, 32, 40]);
  assert.ok(Math.abs(band[3] - 224) <= 1, `band alpha ${band[3]}`);
  assert.equal((await pixel(page, 5, 540 - 48))[3], band[3], 'the band starts on the ground line');
  assert.equal((await pixel(page, 5, 540 - 49))[3], 0, 'nothing above it');
  assert.equal((await pixel(page, 955, 539))[3], band[3]);

  const catInk = await inkIn(page, { x: w.x - 45 * w.S, y: w.groundY - 81 * w.S, w: 90 * w.S, h: 81 * w.S });
  assert.ok(catInk > 1500, `cat pixels: ${catInk}`);
  assert.equal(await inkIn(page, { x: 0, y: 60, w: 200, h: 300 }), 0, 'the sky is empty');
  await shot(page, 'scene');
  await context.close();
});

test('part images replace the shapes as each set arrives; a set that fails leaves its hair on shapes', async () => {
  const prepare = (context) => context.route('**/assets/parts/short/tail.png', (r) => r.fulfill({ status: 404, body: '' }));
  const { page, context, errors } = await openPage(env, '', { prepare });
  const sets = await until(page, (m) => m.world.parts.long && Object.keys(m.world.parts));
  assert.deepEqual(sets, ['long']);
  for (let i = 0; i < 100 && !errors.some((e) => e.text.startsWith('parts ')); i++) await page.waitForTimeout(50);
  const failed = errors.filter((e) => e.text.startsWith('parts '));
  assert.equal(failed.length, 1, JSON.stringify(errors));
  assert.match(failed[0].text, /assets\/parts\/short\/tail\.png/);
  assert.deepEqual(await state(page, (m) => [m.world.shapes, Object.keys(m.world.parts)]), [false, ['long']]);
  await shot(page, 'parts-long');

  await state(page, (m) => { m.look.hair = 'short'; m.apply(); });
  await waitFrames(page, 2);
  const S = await state(page, (m) => m.cat.S);
  const x = await state(page, (m) => m.cat.x);
  assert.ok(await inkIn(page, { x: x - 45 * S, y: 540 - 48 - 81 * S, w: 90 * S, h: 81 * S }) > 1500, 'short hair draws from shapes');
  await shot(page, 'parts-short-failed');
  await context.close();
});

test('the drawing surface follows the pixel ratio and the window size', async () => {
  const { page, context } = await openPage(env, '?shapes', { viewport: { width: 700, height: 400 }, scale: 2 });
  const size = () => page.evaluate(() => {
    const c = document.getElementById('c');
    return [c.width, c.height, c.style.width, c.style.height];
  });
  assert.deepEqual(await size(), [1400, 800, '700px', '400px']);
  assert.equal(await state(page, (m) => m.world.groundY), 352);
  // the resized surface is drawn again at once, never left blank until the next frame
  await page.evaluate(() => addEventListener('resize', () => {
    const c = document.getElementById('c');
    window.__afterResize = c.getContext('2d').getImageData(c.width - 2, c.height - 2, 1, 1).data[3];
  }, { once: true }));
  await page.setViewportSize({ width: 820, height: 300 });
  await waitFrames(page, 2);
  assert.ok(await page.evaluate(() => window.__afterResize) > 200, 'band drawn inside the resize handling');
  assert.deepEqual(await size(), [1640, 600, '820px', '300px']);
  assert.deepEqual(await state(page, (m) => [m.world.width, m.world.height, m.world.groundY]), [820, 300, 252]);
  const band = await pixel(page, 810, 290);
  assert.deepEqual(band.slice(0, 3), [30, 32, 40]);
  await context.close();
});

test('a cat by the right edge stays through resizes that do not narrow the window', async () => {
  const { page, context, errors } = await openPage(env, '?shapes');
  // Held where a play or a meal may leave it, 30 units off the edge, its routine stopped.
  const at = await state(page, (m) => {
    m.cat.timers = [];
    m.cat.tw = null;
    m.cat.gait.target = null;
    m.cat.x = 960 - 30 * m.cat.S;
    return m.cat.x;
  });
  const token = await state(page, (m) => m.cat.token);
  const where = () => state(page, (m) => [m.cat.x, m.cat.token]);
  // [viewport, the cat stays]
  const steps = [
    [{ width: 960, height: 400 }, true],
    [{ width: 1100, height: 400 }, true],
    [{ width: 1100 - 20, height: 400 }, true],
    [{ width: 960 - 10, height: 400 }, false],
  ];
  for (const [viewport, stays] of steps) {
    await page.setViewportSize(viewport);
    await waitFrames(page, 2);
    const [x, tok] = await where();
    const label = `${viewport.width}x${viewport.height}`;
    if (stays) {
      assert.deepEqual([x, tok], [at, token], label);
    } else {
      assert.ok(x < at - 80 && tok !== token, `${label}: a cat the edge cuts is put back, at ${x}`);
    }
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('"f" puts a full bowl down beside the cat, and the cat walks over and eats', async () => {
  const { page, context, errors } = await openPage(env, '?shapes');
  // Left side, nearest distance. The frame loop is held until the bowl is down: a routine that
  // decides or walks in a frame between would take these draws or move the cat off x0.
  await page.evaluate(() => {
    const real = Math.random;
    const draws = [0.1, 0];
    Math.random = () => (draws.length ? draws.shift() : real());
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => {
      if (cb.name !== 'frame') return raf(cb);
      window.heldFrame = cb;
      return 0;
    };
    window.releaseFrames = () => {
      window.requestAnimationFrame = raf;
      raf(window.heldFrame);
    };
  });
  await page.waitForFunction(() => window.heldFrame);
  const x0 = await state(page, (m) => m.cat.x);
  await page.keyboard.press('F');
  assert.equal(await state(page, (m) => m.bowl), null, 'upper-case F does nothing');
  await page.keyboard.press('f');
  const bowl = await state(page, (m) => ({ ...m.bowl, mode: m.cat.mode }));
  assert.equal(bowl.x, x0 - 150);
  assert.equal(bowl.food, 1);
  assert.equal(bowl.mode, 'feed');
  await page.evaluate(() => window.releaseFrames());

  await waitFrames(page, 2);
  const S = await state(page, (m) => m.cat.S);
  const bowlInk = await inkIn(page, { x: bowl.x - 14 * 1.1 * S, y: 540 - 48 - 9 * 1.1 * S, w: 28 * 1.1 * S, h: 9 * 1.1 * S });
  assert.ok(bowlInk > 200, `bowl pixels: ${bowlInk}`);

  const eating = await until(page, (m) => m.cat.poseName === 'eat' && m.cat.x, { timeout: 60000 });
  assert.ok(eating, 'the cat reaches the bowl and eats');
  assert.ok(Math.abs(eating - bowl.x) < 100, `cat at ${eating}, bowl at ${bowl.x}`);
  await shot(page, 'feeding');
  assert.deepEqual(errors, []);
  await context.close();
});

test('"w" and the wand button take the wand out and put it away; the lure calls the cat to play', async () => {
  const { page, context } = await openPage(env, '?shapes');
  const flags = () => page.evaluate(() => [document.body.classList.contains('wand'), document.getElementById('wand').classList.contains('on')]);
  await page.keyboard.press('W');
  assert.deepEqual(await flags(), [false, false], 'upper-case W does nothing');
  // out before the pointer has ever moved: nothing is stepped or drawn
  await page.keyboard.press('w');
  await waitFrames(page, 3);
  assert.deepEqual(await flags(), [true, true]);
  assert.deepEqual(await state(page, (m) => [m.world.toy, m.rope.every((p) => p.x === 0 && p.y === 0)]), [null, true]);
  await page.keyboard.press('w');
  await page.mouse.move(300, 200);
  await page.keyboard.press('w');
  assert.deepEqual(await flags(), [true, true]);
  for (let i = 0; i < 10; i++) {
    await page.mouse.move(300 + 20 * i, 200 + 5 * i);
    await waitFrames(page, 1);
  }
  const s = await state(page, (m) => ({ on: m.wandOn, toy: m.world.toy, mode: m.cat.mode, tip: m.rope[0] }));
  assert.equal(s.on, true);
  assert.ok(s.toy, 'the lure is tracked');
  assert.equal(s.mode, 'play');
  assert.deepEqual([s.tip.x, s.tip.y], [480 - 70, 245 - 60]);
  await shot(page, 'wand');

  await page.click('#wand');
  assert.deepEqual(await flags(), [false, false]);
  const off = await state(page, (m) => ({ on: m.wandOn, toy: m.world.toy, mode: m.cat.mode }));
  assert.deepEqual(off, { on: false, toy: null, mode: 'idle' });

  // put away while the cat eats: it eats on
  await page.keyboard.press('f');
  await page.keyboard.press('w');
  await page.keyboard.press('w');
  assert.deepEqual(await state(page, (m) => [m.wandOn, m.cat.mode]), [false, 'feed']);
  await context.close();
});

test('petting needs a second movement on the head and lapses when the pointer rests', async () => {
  const { page, context } = await openPage(env, '?shapes');
  await waitFrames(page, 2);
  const head = await state(page, (m) => m.cat.headWorld());
  await page.mouse.move(head.x, head.y);
  assert.equal(await state(page, (m) => m.world.petting), false, 'the first movement never pets');
  // the movement happens between these two clock readings; frames may pass in between on a busy
  // machine, so the lapse is measured from the earlier one and capped from the later one
  const before = await state(page, (m) => m.world.now);
  await page.mouse.move(head.x + 2, head.y + 1);
  assert.equal(await state(page, (m) => m.world.petting), true);
  const moved = await state(page, (m) => m.world.now);
  const lapsed = await until(page, (m) => !m.world.petting && m.world.now);
  assert.ok(lapsed - before > 0.3 && lapsed - moved < 0.6, `petting lapsed ${lapsed - before} s after the last movement`);
  await context.close();
});

test('clicks on the cat make it purr, but not through a page button or with the wand out', async () => {
  const { page, context } = await openPage(env, '?shapes', { viewport: { width: 400, height: 300 } });
  await state(page, (m) => { m.look.size = 220; m.apply(); });
  // press on an element at a point inside the cat's box, and read the purr at once
  const press = (id) => state(page, (m, id) => {
    m.cat.x = 40;
    m.cat.st.purr = 0;
    const target = document.getElementById(id);
    const y = m.world.groundY - 20;
    target.dispatchEvent(new PointerEvent('pointerdown', { clientX: 40, clientY: y, bubbles: true }));
    return [m.cat.hit(40, y), m.cat.st.purr];
  }, id);
  assert.deepEqual(await press('c'), [true, 1]);
  assert.deepEqual(await press('gear'), [true, 0], 'the button lies over the cat');
  await page.keyboard.press('w');
  assert.deepEqual(await press('c'), [true, 0], 'not while the wand is out');
  await page.keyboard.press('w');
  await state(page, (m) => { m.cat.x = 300; });
  await page.mouse.click(300, 300 - 48 - 20);
  assert.ok(await state(page, (m) => m.cat.st.purr) > 0.5, 'a real click on the cat');
  await context.close();
});

test('the look editor has its eight rows and the slider; edits reach the cat and survive a reload', async () => {
  const { page, context, errors } = await openPage(env, '?shapes');
  assert.equal(await page.isVisible('#panel'), false);
  await page.click('#gear');
  assert.equal(await page.isVisible('#panel'), true);
  const rows = await page.$$eval('#panel .opts .row', (els) => els.map((r) => ({
    label: r.querySelector('span').textContent,
    name: r.querySelector('select').name,
    value: r.querySelector('select').value,
    options: [...r.querySelector('select').options].map((o) => o.text),
  })));
  assert.deepEqual(rows.map((r) => r.label), ['털색', '무늬', '털', '귀', '다리', '얼굴', '왼눈', '오른눈']);
  assert.deepEqual(rows.map((r) => r.name), ['coat', 'pattern', 'hair', 'ears', 'legs', 'face', 'eyeL', 'eyeR']);
  assert.deepEqual(rows.map((r) => r.value), ['white', 'solid', 'long', 'fold', 'normal', 'normal', 'amber', 'amber']);
  assert.deepEqual(rows[0].options, ['흰색', '크림', '회색', '치즈', '검정']);
  assert.deepEqual(rows[3].options, ['접힌 귀', '선 귀']);
  const slider = await page.$eval('#panel input[name=size]', (s) => [s.type, s.min, s.max, s.step, s.value]);
  assert.deepEqual(slider, ['range', '60', '220', '1', '110']);
  assert.equal(await page.isVisible('#done'), false);
  await shot(page, 'editor');

  await page.selectOption('select[name=coat]', 'black');
  await page.$eval('input[name=size]', (s) => { s.value = '220'; s.dispatchEvent(new Event('input')); });
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('velmo.look')));
  assert.deepEqual(stored, { ...DEFAULT, coat: 'black', size: 220 });
  assert.deepEqual(await state(page, (m) => [m.cat.look.coat, m.cat.S]), ['black', 220 / 60]);
  await page.$eval('input[name=size]', (s) => { s.value = '60'; s.dispatchEvent(new Event('input')); });
  assert.equal(await state(page, (m) => m.cat.S), 1);
  await page.$eval('input[name=size]', (s) => { s.value = '220'; s.dispatchEvent(new Event('input')); });
  await page.click('#gear');
  assert.equal(await page.isVisible('#panel'), false);

  await page.reload();
  await waitFrames(page, 3);
  assert.deepEqual(await state(page, (m) => [m.look.coat, m.look.size, m.cat.S]), ['black', 220, 220 / 60]);
  assert.equal(await page.$eval('select[name=coat]', (s) => s.value), 'black');
  await shot(page, 'black-220');
  assert.deepEqual(errors, []);
  await context.close();
});

test('an unreadable stored look falls back to the default and the page runs', async () => {
  for (const stored of ['not json', '[1,2]', 'null', '42', '"black"']) {
    const { page, context, errors } = await openPage(env, '?shapes', { storage: stored });
    assert.deepEqual(await state(page, (m) => m.look), DEFAULT, stored);
    assert.equal(await state(page, (m) => m.cat.poseName !== undefined && !!m.cat.rig), true);
    assert.deepEqual(errors, [], stored);
    await page.click('#gear');
    await page.selectOption('select[name=hair]', 'short');
    const again = JSON.parse(await page.evaluate(() => localStorage.getItem('velmo.look')));
    assert.deepEqual(again, { ...DEFAULT, hair: 'short' }, stored);
    await context.close();
  }
});

test('odd stored values: unknown ones stay, wrong types fall back, extra fields are stored again', async () => {
  const stored = JSON.stringify({ coat: 'purple', eyeL: 3, size: 300, hair: null, pet: 'Momo' });
  const { page, context, errors } = await openPage(env, '?shapes', { storage: stored });
  assert.deepEqual(await state(page, (m) => [m.look.coat, m.look.eyeL, m.look.hair, m.cat.S]), ['purple', 'amber', 'long', 5]);
  assert.equal(await page.$eval('select[name=coat]', (s) => s.selectedIndex), -1, 'no entry for an unknown coat');
  assert.equal(await page.$eval('input[name=size]', (s) => s.value), '220');
  const ink = await inkIn(page, { x: 0, y: 0, w: 960, h: 540 - 48 });
  assert.ok(ink > 1000, 'the cat still draws');
  await page.click('#gear');
  await page.selectOption('select[name=pattern]', 'tabby');
  const again = JSON.parse(await page.evaluate(() => localStorage.getItem('velmo.look')));
  assert.deepEqual(Object.keys(again), [...Object.keys(DEFAULT), 'pet']);
  assert.deepEqual(again, { ...DEFAULT, coat: 'purple', size: 300, pattern: 'tabby', pet: 'Momo' });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the gallery draws a grid of frozen cats with the pose names on top', async () => {
  const { page, context, errors } = await openPage(env, '?gallery&shapes', { viewport: { width: 1200, height: 700 } });
  await waitFrames(page, 3);
  const g = await state(page, (m) => ({
    cols: m.gallery.cols, rows: m.gallery.rows, n: m.gallery.out.length,
    first: m.gallery.out.slice(0, 10).map((c) => c.pn),
    t: m.gallery.out.map((c) => c.k.st.t),
    sizes: m.gallery.out.map((c) => c.k.look.size),
    coats: m.gallery.out.filter((c) => c.c === 0).map((c) => c.k.look.coat),
  }));
  assert.deepEqual([g.cols, g.rows, g.n], [10, 5, 50]);
  assert.deepEqual(g.first, ['stand', 'sit', 'loaf', 'belly', 'lie', 'sleep', 'crouch', 'stretch', 'eat', 'groom']);
  assert.ok(g.t.every((t) => t === 0), 'their clocks stand still');
  assert.ok(g.sizes.every((s) => s === 70));
  assert.deepEqual(g.coats, ['white', 'gray', 'black', 'cheese', 'white']);
  const cw = 120, ch = 140;
  for (let r = 0; r < 5; r++) {
    for (let c = 0; c < 10; c++) {
      const ink = await inkIn(page, { x: c * cw, y: r * ch + 18, w: cw, h: ch - 18 });
      assert.ok(ink > 150, `cell ${r},${c}: ${ink}`);
    }
  }
  assert.ok(await inkIn(page, { x: 6, y: 4, w: 40, h: 12 }) > 5, 'label of the first column');
  await shot(page, 'gallery');
  assert.deepEqual(errors, []);
  await context.close();
});

test('gallery address: chosen rows, a pose the dictionary lacks, and the size fallback', async () => {
  const { page, context, errors } = await openPage(env, '?gallery&shapes&looks=2,9&poses=sit,nosuch,constructor&gs=0', { viewport: { width: 900, height: 400 } });
  await waitFrames(page, 3);
  const g = await state(page, (m) => ({
    cols: m.gallery.cols, rows: m.gallery.rows,
    cells: m.gallery.out.map((c) => [c.r, c.c, c.pn, c.k ? c.k.look.coat : null, c.k ? c.k.S : null]),
  }));
  assert.deepEqual([g.cols, g.rows], [3, 2]);
  assert.deepEqual(g.cells, [
    [0, 0, 'sit', 'black', 110 / 60], [0, 1, 'nosuch', null, null], [0, 2, 'constructor', null, null],
    [1, 0, 'sit', 'white', 110 / 60], [1, 1, 'nosuch', null, null], [1, 2, 'constructor', null, null],
  ]);
  assert.ok(await inkIn(page, { x: 0, y: 20, w: 300, h: 180 }) > 500);
  assert.equal(await inkIn(page, { x: 300, y: 20, w: 600, h: 380 }), 0, 'unknown poses leave their cells empty');
  assert.ok(await inkIn(page, { x: 306, y: 4, w: 40, h: 12 }) > 5, 'but keep their label');
  await shot(page, 'gallery-odd');
  assert.deepEqual(errors, []);
  await context.close();
});
