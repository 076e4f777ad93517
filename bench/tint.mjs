#!/usr/bin/env node
// Tint cost per look and per-frame cost of the part-image cat next to the shape cat,
// measured in headless Chromium. Usage: node bench/tint.mjs [frames]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const WEB = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'web');
const FRAMES = Number(process.argv[2]) || 100;
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json', '.png': 'image/png' };

const PAGE = `<!doctype html><canvas id="c" width="1200" height="400"></canvas>
<script type="module">
import { metrics, solve } from './src/rig.js';
import { POSES } from './src/poses.js';
import { drawCat } from './src/draw.js';
import { loadParts, drawCatSprites, tint } from './src/sprites.js';
const FAR = ['leg-front-upper', 'leg-front-lower', 'leg-hind-upper', 'leg-hind-lower'];
const base = { ears: 'fold', legs: 'normal', face: 'normal', eyeL: 'amber', eyeR: 'green', size: 110 };
const looks = [
  { coat: 'white', pattern: 'solid', hair: 'long' },
  { coat: 'gray', pattern: 'patches', hair: 'long', ears: 'up', face: 'flat' },
  { coat: 'black', pattern: 'tuxedo', hair: 'short', ears: 'up' },
  { coat: 'cheese', pattern: 'tabby', hair: 'short' },
  { coat: 'cream', pattern: 'tabby', hair: 'long' },
].map((l) => ({ ...base, ...l }));
window.run = async (frames) => {
  const sets = { long: await loadParts('assets/parts', 'long'), short: await loadParts('assets/parts', 'short') };
  const out = { tint: [], frame: [] };
  // Everything one look needs: every part near, the legs and the ear far as well.
  // Best of five (the first one cold), so that other load on the machine shows less.
  for (const look of looks) {
    const set = sets[look.hair];
    const ear = look.ears === 'fold' ? 'ear-fold' : 'ear-up';
    const near = Object.keys(set.imgs).filter((n) => !/^(head|ear)-/.test(n));
    near.push(look.face === 'flat' ? 'head-flat' : 'head-normal', ear);
    const runs = [];
    for (let r = 0; r < 5; r++) {
      set.tinted.clear();
      const t0 = performance.now();
      for (const name of near) tint(set, name, look, false);
      for (const name of [...FAR, ear]) tint(set, name, look, true);
      runs.push(performance.now() - t0);
    }
    out.tint.push([look.coat + ' ' + look.pattern + ' ' + look.hair, runs[0], Math.min(...runs), set.tinted.size]);
  }
  const ctx = document.getElementById('c').getContext('2d');
  const st = { t: 1, blink: 1, breathe: 0.02, look: { x: 0.2, y: 0 }, earTwitch: false, purr: 0, tongue: false, air: 0 };
  for (const look of looks.slice(0, 3)) {
    const m = metrics(look);
    const set = sets[look.hair];
    const poses = ['stand', 'sit', 'loaf', 'stretch'].map((n) => POSES[n](m));
    const rigs = poses.map((p) => solve(p, m));
    const S = look.size / 60;
    const once = (which, i) => {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, 1200, 400);
      ctx.save();
      ctx.translate(300 + (i % 7), 330);
      ctx.scale(S, S);
      const k = i % poses.length;
      if (which === 'parts') drawCatSprites(ctx, rigs[k], poses[k], m, look, st, set);
      else drawCat(ctx, rigs[k], poses[k], m, look, st);
      ctx.restore();
      ctx.getImageData(0, 0, 1, 1); // make the canvas rasterise this frame
    };
    for (let i = 0; i < 30; i++) { once('parts', i); once('shapes', i); }
    // Batches alternate between the two renderers, so load on the machine hits both alike.
    const batches = { parts: [], shapes: [] };
    for (let b = 0; b < 9; b++) {
      for (const which of ['parts', 'shapes']) {
        const t0 = performance.now();
        for (let i = 0; i < frames; i++) once(which, i);
        batches[which].push((performance.now() - t0) / frames);
      }
    }
    const median = (a) => a.sort((x, y) => x - y)[a.length >> 1];
    const row = [look.coat + ' ' + look.pattern + ' ' + look.hair, median(batches.parts), median(batches.shapes)];
    out.frame.push(row);
  }
  return out;
};
document.title = 'ready';
</script>`;

const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x').pathname;
  if (url === '/bench.html') {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(PAGE);
    return;
  }
  const file = path.join(WEB, path.normalize(decodeURIComponent(url)));
  if (!file.startsWith(WEB + path.sep)) { res.writeHead(403); res.end(); return; }
  fs.readFile(file, (err, body) => {
    if (err) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(body);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/bench.html`);
  await page.waitForFunction(() => document.title === 'ready');
  const out = await page.evaluate((n) => window.run(n), FRAMES);
  console.log('tint, every part of one look (target < 50 ms):   first run, best of 5');
  for (const [name, first, best, n] of out.tint) {
    console.log(`  ${name.padEnd(22)} ${first.toFixed(1).padStart(8)} ms ${best.toFixed(1).padStart(8)} ms  (${n} images)`);
  }
  console.log(`per frame, median of 9 alternating batches of ${FRAMES} frames, size 110, rasterised (target: parts <= shapes):`);
  console.log('  look                    parts ms  shapes ms');
  for (const [name, parts, shapes] of out.frame) {
    console.log(`  ${name.padEnd(22)} ${parts.toFixed(3).padStart(8)} ${shapes.toFixed(3).padStart(10)}`);
  }
} finally {
  await browser.close();
  server.close();
}
