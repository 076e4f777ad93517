// Cost of one page frame (update + draw) in headless Chromium: the shape-drawn cat at the default
// size and at 220, the whole scene with bowl and wand, and the part-image cat when the part
// images load. Prints the median over batches of frames; the target is well under 1 ms.
// Then the damaged area per frame (device pixels cleared and redrawn) of the live scene in a
// 1920x1032 window, redrawn in full and redrawn only where it changed.
//   node bench/page-frame.mjs [batches=40] [frames per batch=25]
import { chromium } from 'playwright-core';
import { serve } from '../web/serve.mjs';

const BATCHES = Number(process.argv[2] ?? 40);
const PER = Number(process.argv[3] ?? 25);
const VIEW = { width: 1280, height: 720 };
const DESK = { width: 1920, height: 1032 };
const ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run',
];

// Runs in the page: times batches of frames of a lone cat on a canvas of the window's size.
// With `raster`, each frame also reads one pixel back, which makes the canvas rasterize the
// frame's drawing at once instead of deferring it past the timer.
async function lone({ size, parts, raster, batches, per }) {
  const { Cat } = await import('/src/cat.js');
  const { loadParts } = await import('/src/sprites.js');
  const { makeWorld, DEFAULT } = await import('/src/main.js');
  const canvas = document.createElement('canvas');
  canvas.width = innerWidth;
  canvas.height = innerHeight;
  const ctx = canvas.getContext('2d');
  const world = Object.assign(makeWorld(!parts), { width: innerWidth, height: innerHeight, groundY: innerHeight - 48 });
  if (parts) {
    try {
      world.parts[DEFAULT.hair] = await loadParts('assets/parts', DEFAULT.hair);
    } catch (err) {
      return { skipped: String(err && err.message) };
    }
  }
  const cat = size ? new Cat(world, { ...DEFAULT, size }) : null;
  const frame = () => {
    world.now += 1 / 60;
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    if (cat) {
      cat.update(1 / 60);
      cat.draw(ctx);
    }
    if (raster) ctx.getImageData(0, 0, 1, 1);
  };
  for (let i = 0; i < 300; i++) { frame(); await null; }
  const times = [];
  for (let b = 0; b < batches; b++) {
    const t0 = performance.now();
    for (let i = 0; i < per; i++) { frame(); await null; }
    times.push((performance.now() - t0) / per);
  }
  return { times };
}

// Runs in the page: the live scene's own frames with a bowl down and the wand out.
async function scene({ raster, batches, per }) {
  const m = await import('/src/main.js');
  const ctx = document.getElementById('c').getContext('2d');
  window.dispatchEvent(new PointerEvent('pointermove', { clientX: 500, clientY: 300 }));
  m.setWand(true);
  m.feed();
  let now = performance.now();
  const frame = (i) => {
    // keep the lure swinging and the bowl full, so every frame has all three
    window.dispatchEvent(new PointerEvent('pointermove', { clientX: 500 + 80 * Math.sin(i / 9), clientY: 300 }));
    if (!m.bowl) m.feed();
    now += 1000 / 60;
    m.tick(now);
    if (raster) ctx.getImageData(0, 0, 1, 1);
  };
  let n = 0;
  for (let i = 0; i < 300; i++) { frame(n++); await null; }
  const times = [];
  for (let b = 0; b < batches; b++) {
    const t0 = performance.now();
    for (let i = 0; i < per; i++) { frame(n++); await null; }
    times.push((performance.now() - t0) / per);
  }
  m.setWand(false);
  return { times };
}

// Before the page's scripts: its own frame loop held, so that only the bench's frames run.
function holdLoop() {
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => (cb.name === 'frame' ? 0 : raf(cb));
}

// Runs in the page: 10 s of scene at 60 frames a second, the cat left alone or playing with the
// swinging wand; gives each frame's redrawn area and whether the cat was resting then.
async function damage({ partial, wand }) {
  const m = await import('/src/main.js');
  const move = (x, y) => window.dispatchEvent(new PointerEvent('pointermove', { clientX: x, clientY: y }));
  m.repaint.partial = partial;
  const areas = [], resting = [];
  for (let i = 0; i < 600; i++) {
    const g = m.world.groundY;
    if (wand && i === 0) { move(m.cat.x, g - 150); m.setWand(true); }
    if (wand) move(m.cat.x + 200 * Math.sin(i / 20), g - 90 - 20 * Math.cos(i / 7));
    m.tick(1000 + i * 1000 / 60);
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (i === 0) continue;
    areas.push(m.repaint.area);
    resting.push(!m.cat.gait.target && m.cat.st.air === 0);
  }
  return { areas, resting, whole: innerWidth * innerHeight };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const { server, url } = await serve(0);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ARGS });
try {
  const page = await browser.newPage({ viewport: VIEW });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${url}index.html?shapes`);
  await page.waitForFunction(() => document.readyState === 'complete');
  console.log(`page frame (update + draw), ${VIEW.width}x${VIEW.height} at ratio 1, median of ${BATCHES} batches of ${PER} frames`);
  console.log(`${''.padEnd(36)} script    script + raster`);
  const rows = [
    ['empty canvas (clear only)', (raster) => page.evaluate(lone, { size: 0, parts: false, raster, batches: BATCHES, per: PER })],
    ['shape cat, size 110', (raster) => page.evaluate(lone, { size: 110, parts: false, raster, batches: BATCHES, per: PER })],
    ['shape cat, size 220', (raster) => page.evaluate(lone, { size: 220, parts: false, raster, batches: BATCHES, per: PER })],
    ['scene with bowl and wand, size 110', (raster) => page.evaluate(scene, { raster, batches: BATCHES, per: PER })],
    ['part-image cat, size 110', (raster) => page.evaluate(lone, { size: 110, parts: true, raster, batches: BATCHES, per: PER })],
  ];
  for (const [name, run] of rows) {
    const a = await run(false);
    if (a.skipped) {
      console.log(`${name.padEnd(36)} skipped: no part images (${a.skipped})`);
      continue;
    }
    const b = await run(true);
    console.log(`${name.padEnd(36)} ${median(a.times).toFixed(3)} ms  ${median(b.times).toFixed(3)} ms`);
  }
  console.log(`\ndamaged area per frame, ${DESK.width}x${DESK.height} at ratio 1, 10 s of scene (median / max device pixels)`);
  for (const [name, wand] of [['cat left alone, resting frames', false], ['wand swinging across the cat', true]]) {
    const cells = [];
    for (const partial of [false, true]) {
      const ctx = await browser.newContext({ viewport: DESK });
      await ctx.addInitScript(holdLoop);
      const p = await ctx.newPage();
      await p.goto(`${url}index.html?shapes`);
      await p.waitForFunction(() => document.readyState === 'complete');
      const r = await p.evaluate(damage, { partial, wand });
      const xs = wand ? r.areas : r.areas.filter((_, i) => r.resting[i]);
      const pct = (v) => `${(100 * v / r.whole).toFixed(1)} %`;
      cells.push(xs.length
        ? `${median(xs)} (${pct(median(xs))}) / ${Math.max(...xs)} (${pct(Math.max(...xs))})`
        : 'no such frames');
      await ctx.close();
    }
    console.log(`${name.padEnd(36)} full: ${cells[0]}\n${''.padEnd(36)} partial: ${cells[1]}`);
  }
} finally {
  await browser.close();
  server.close();
}
