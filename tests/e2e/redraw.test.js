// Partial redraw: the cat's box holds everything the cat draws, and a scene redrawn only where it
// changed gives the same pixels as one cleared and redrawn in full every frame.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, openPage, until, shot } from './page-helpers.js';

let env;
before(async () => { env = await openBrowser(); });
after(async () => { await env?.close(); });

// Before the page's scripts: a seeded Math.random, so two pages live the same life; the page's
// own frame loop held, so that only the test's frames run; and its clock stopped at 0, so the
// first scripted frame steps as far whether the page started after 300 ms or, on a busy
// machine, after more than the 1000 ms the script's clock starts at.
function holdPage() {
  performance.now = () => 0;
  let a = 20261216;
  Math.random = () => {
    a = (a + 0x6D2B79F5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => (cb.name === 'frame' ? 0 : raf(cb));
}

// Runs in the page: the scripted scene, frame by frame at 60 per second, with partial redraw on
// or off. Gives a hash of the canvas at each checked frame, what the scene went through, and the
// redrawn area of every frame.
async function script({ partial, checks, frames }) {
  const m = await import('/src/main.js');
  const c = document.getElementById('c');
  const ctx = c.getContext('2d');
  const move = (x, y) => window.dispatchEvent(new PointerEvent('pointermove', { clientX: x, clientY: y }));
  const hash = () => {
    const d = new Uint32Array(ctx.getImageData(0, 0, c.width, c.height).data.buffer);
    let h = 0x811c9dc5;
    for (let i = 0; i < d.length; i++) h = Math.imul(h ^ d[i], 16777619);
    return h >>> 0;
  };
  m.repaint.partial = partial;
  const seen = { play: 0, air: 0, purr: 0, bowl: 0, wand: 0, walked: 0, areas: [], hashes: {} };
  let x0 = m.cat.x;
  for (let i = 0; i < frames; i++) {
    const g = m.world.groundY, S = m.cat.S;
    if (i === 20) { move(m.cat.x + 60, g - 140); m.setWand(true); }
    if (i > 20 && i < 700) move(400 + 250 * Math.sin(i / 25), g - 90 - 20 * Math.cos(i / 7));
    if (i === 450) m.feed();
    if (i === 700) m.setWand(false);
    if (i >= 700 && i < 800) {
      const h = m.cat.headWorld();
      move(h.x + 6 * S * Math.sin(i / 3), h.y);
    }
    if (i === 800) { m.cat.x = Math.max(100, m.cat.x - 300); m.feed(); }
    m.tick(1000 + i * 1000 / 60);
    // the cat's routines go on in promise jobs between frames
    await new Promise((resolve) => setTimeout(resolve, 0));
    seen.areas.push(m.repaint.area);
    if (m.cat.st.air > 0) seen.air++;
    if (m.cat.mode === 'play') seen.play++;
    if (m.cat.st.purr > 0) seen.purr++;
    if (m.bowl) seen.bowl++;
    if (m.wandOn) seen.wand++;
    seen.walked += Math.abs(m.cat.x - x0);
    x0 = m.cat.x;
    if (checks.includes(i)) seen.hashes[i] = hash();
  }
  return seen;
}

const FRAMES = 950;
const CHECKS = [0, 1, 21, 60, 120, 180, 240, 300, 360, 420, 451, 520, 610, 690, 701, 740, 790, 801, 850, 949];

for (const [name, query, scale] of [['shape cat', '?shapes', 1], ['part-image cat at ratio 1.25', '', 1.25]]) {
  test(`${name}: redrawing only what changed gives the pixels of a full redraw`, async () => {
    const runs = [];
    for (const partial of [true, false]) {
      const { page, context, errors } = await openPage(env, query, { viewport: { width: 800, height: 450 }, scale, init: holdPage });
      if (!query) assert.ok(await until(page, (m) => m.world.parts.long), 'the part images load');
      runs.push(await page.evaluate(script, { partial, checks: CHECKS, frames: FRAMES }));
      if (partial) await shot(page, `redraw-${query ? 'shapes' : 'parts'}`);
      assert.deepEqual(errors, []);
      await context.close();
    }
    const [part, full] = runs;
    for (const k of ['play', 'air', 'purr', 'bowl', 'wand']) assert.ok(part[k] > 0, `the scene went through ${k}`);
    assert.ok(part.walked > 300, `the cat walked ${part.walked} px`);
    assert.equal(part.walked, full.walked, 'both runs lived the same scene');
    for (const i of CHECKS) assert.equal(part.hashes[i], full.hashes[i], `canvas differs at frame ${i}`);
    const whole = full.areas[5];
    assert.equal(part.areas[0], whole, 'the first frame is redrawn in full');
    const rest = part.areas.slice(1).sort((a, b) => a - b);
    assert.ok(rest[rest.length - 1] < whole, 'no later frame redraws the whole canvas');
    assert.ok(rest[rest.length >> 1] < whole / 3, `median redrawn area ${rest[rest.length >> 1]} of ${whole}`);
  });
}

// Runs in the page: cats of every gallery look in every pose, both renderers, facing either
// way, on the ground or in the air, with and without the heart; each drawn alone on a cleared
// canvas, the ink outside its box counted.
async function coverage() {
  const { Cat } = await import('/src/cat.js');
  const { POSES } = await import('/src/poses.js');
  const { makeWorld, GALLERY_LOOKS, DEFAULT } = await import('/src/main.js');
  const { loadParts } = await import('/src/sprites.js');
  const { makeBox, catBox } = await import('/src/bounds.js');
  const canvas = document.createElement('canvas');
  canvas.width = 600;
  canvas.height = 500;
  const ctx = canvas.getContext('2d');
  const world = Object.assign(makeWorld(false), { width: 600, height: 500, groundY: 420 });
  world.parts = { long: await loadParts('assets/parts', 'long'), short: await loadParts('assets/parts', 'short') };
  const box = makeBox();
  const misses = [];
  let cases = 0, tight = 0;
  for (const shapes of [false, true]) {
    world.shapes = shapes;
    for (const over of GALLERY_LOOKS) {
      for (const pose of Object.keys(POSES)) {
        for (const [flip, air, purr, t] of [[1, 0, 0, 0], [-1, 0, 1, 0.2], [-0.3, 30, 0, 0], [1, 40, 0.5, 1.1]]) {
          const k = new Cat(world, { ...DEFAULT, ...over, size: 160 });
          k.freeze(pose);
          k.x = 300;
          k.facing = Math.sign(flip);
          k.flip = flip;
          k.air = air;
          k.st.purr = purr;
          k.update(0);
          k.st.t = t;
          ctx.clearRect(0, 0, 600, 500);
          k.draw(ctx);
          box.x0 = box.y0 = Infinity;
          box.x1 = box.y1 = -Infinity;
          catBox(box, k, world.groundY);
          const d = ctx.getImageData(0, 0, 600, 500).data;
          let out = 0, inkX0 = 600, inkX1 = 0, inkY0 = 500, inkY1 = 0;
          for (let y = 0; y < 500; y++) {
            for (let x = 0; x < 600; x++) {
              if (d[4 * (600 * y + x) + 3] === 0) continue;
              inkX0 = Math.min(inkX0, x); inkX1 = Math.max(inkX1, x + 1);
              inkY0 = Math.min(inkY0, y); inkY1 = Math.max(inkY1, y + 1);
              if (x < box.x0 || x + 1 > box.x1 || y < box.y0 || y + 1 > box.y1) out++;
            }
          }
          cases++;
          tight += ((inkX1 - inkX0) * (inkY1 - inkY0)) / ((box.x1 - box.x0) * (box.y1 - box.y0));
          if (out) misses.push({ shapes, over, pose, flip, air, purr, out, box: { ...box }, ink: [inkX0, inkY0, inkX1, inkY1] });
        }
      }
    }
  }
  return { cases, misses: misses.slice(0, 5), missed: misses.length, tight: tight / cases };
}

test('the cat\'s box holds all its ink: every look, pose and renderer, mirrored, lifted, purring', async () => {
  const { page, context, errors } = await openPage(env, '?shapes', { viewport: { width: 400, height: 300 } });
  const r = await page.evaluate(coverage);
  assert.equal(r.missed, 0, JSON.stringify(r.misses));
  assert.ok(r.cases >= 2 * 5 * 10 * 4, `cases ${r.cases}`);
  // the ink fills a fair share of the box, so the box is not merely huge
  assert.ok(r.tight > 0.25, `ink box / cat box ${r.tight.toFixed(2)}`);
  assert.deepEqual(errors, []);
  await context.close();
});
