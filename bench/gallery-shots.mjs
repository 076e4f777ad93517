// Pictures of the gallery's cats for comparing two checkouts pixel by pixel: every look in every
// pose, from part images and from shapes, once as the gallery shows them and once with each cat
// given its own life (mirrored or turning, in the air, purring, blinking, licking, chewing,
// swatting, wiggling, playing, looking at the pointer). A refactor that keeps the drawing must
// give byte-identical pictures.
//   node bench/gallery-shots.mjs OUT [WEB]   (WEB: the page folder to serve, default this web/)
// Then for example: for f in OUT1/*.png; do cmp "$f" "OUT2/${f##*/}"; done
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../web/serve.mjs';
import { ARGS } from '../tests/e2e/page-helpers.js';

const [out, web] = process.argv.slice(2);
if (!out) {
  console.error('usage: node bench/gallery-shots.mjs OUT [WEB]');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

const POSES = 'stand,sit,loaf,belly,lie,sleep,crouch,pounce,stretch,eat,groom';
const SHOTS = [
  ['parts', `?gallery&poses=${POSES}`, false],
  ['shapes', `?gallery&shapes=1&poses=${POSES}`, false],
  ['parts-life', `?gallery&poses=${POSES}`, true],
  ['shapes-life', `?gallery&shapes=1&poses=${POSES}`, true],
];

// Runs in the page: a different life for every cell, the same every run.
async function enliven() {
  const m = await import('/src/main.js');
  m.world.mouse = { x: 700, y: 120 };
  m.gallery.out.forEach((cell, i) => {
    const k = cell.k;
    if (!k) return;
    const flip = [1, -1, 0.4, -0.7][i % 4];
    k.facing = Math.sign(flip);
    k.flip = flip;
    k.air = [0, 25, 0, 45, 8][i % 5];
    Object.assign(k.st, {
      t: 0.37 * i,
      purr: [0, 1, 0.5, 0.15][i % 4],
      blink: i % 7 === 3 ? 0 : 1,
      look: { x: ((i % 5) - 2) / 2, y: ((i % 3) - 1) * 0.6 },
      tongue: i % 6 === 1,
      chew: i % 9 === 2 ? 1 : 0,
      swipe: i % 8 === 5 ? 1 : 0,
      wiggle: i % 10 === 7 ? 1 : 0,
    });
    if (i % 4 === 2) k.mode = 'play';
  });
}

const { server, url } = await serve(0, web ? path.resolve(web) : undefined);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ARGS });
try {
  for (const [name, query, life] of SHOTS) {
    const context = await browser.newContext({ viewport: { width: 1400, height: 800 }, deviceScaleFactor: 2 });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (msg) => { if (msg.type() === 'error') errors.push(msg.text()); });
    await page.goto(`${url}index.html${query}`);
    await page.waitForFunction(async () => {
      const m = await import('/src/main.js');
      return Boolean(m.world && m.world.parts.long && m.world.parts.short);
    });
    if (life) await page.evaluate(enliven);
    // a few frames, so every tinted copy and halved copy exists before the picture is taken
    for (let i = 0; i < 3; i++) await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    await page.screenshot({ path: path.join(out, `${name}.png`) });
    if (errors.length) throw new Error(`${name}: ${errors.join('; ')}`);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
console.log(`${SHOTS.length} pictures in ${out}`);
