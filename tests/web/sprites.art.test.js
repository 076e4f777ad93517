// The shipped part images, placed as the renderer places them: checks of the art itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { decodePng } from '../../art/render-parts.mjs';
import { metrics, solve } from '../../web/src/rig.js';
import { POSES } from '../../web/src/poses.js';
import { visibleBox } from '../../web/src/sprites.js';

const ASSETS = fileURLToPath(new URL('../../web/assets/parts/', import.meta.url));
const ANCHORS = JSON.parse(readFileSync(`${ASSETS}anchors.json`, 'utf8'));
const SOLID = 128;

function load(key) {
  const img = decodePng(readFileSync(`${ASSETS}${key}.png`));
  return { ...img, box: visibleBox(img.data, img.w, img.h) };
}

// Lowest solid point of an image drawn w wide with (u0, v0) at (x0, y0), turned by ang:
// how far below the floor (y 0) the picture reaches, ignoring its faint edge.
function lowest(img, u0, v0, x0, y0, w, ang) {
  const { box, data } = img;
  const h = w * box.h / box.w;
  const c = Math.cos(ang);
  const s = Math.sin(ang);
  let low = -Infinity;
  for (let x = box.x; x < box.x + box.w; x++) {
    for (let y = box.y + box.h - 1; y >= box.y; y--) {
      if (data[(y * img.w + x) * 4 + 3] <= SOLID) continue;
      const dx = ((x - box.x) / box.w - u0) * w;
      const dy = ((y - box.y + 1) / box.h - v0) * h;
      low = Math.max(low, y0 + dx * s + dy * c);
      break;
    }
  }
  return low;
}

test('a lying cat rests on the floor: body and folded thigh do not sink through it', () => {
  for (const hair of ['long', 'short']) {
    const body = load(`${hair}/body`);
    const haunch = load(`${hair}/haunch`);
    const { hindHip, frontHip } = ANCHORS[`${hair}/body`];
    for (const pose of ['loaf', 'belly', 'sleep']) {
      const m = metrics({ hair });
      const p = POSES[pose](m);
      const { B } = solve(p, m);
      const bw = Math.hypot(B.rootF.x - B.rootH.x, B.rootF.y - B.rootH.y) / (frontHip[0] - hindHip[0]);
      const ang = Math.atan2(B.f.y, B.f.x);
      const belly = lowest(body, hindHip[0], hindHip[1], B.rootH.x, B.rootH.y, bw, ang);
      assert.ok(belly < 2.5, `${hair} ${pose}: belly ${belly.toFixed(1)} units below the floor`);
      const cy = Math.min(B.H.y + 0.25 * m.R, -0.8 * m.R);
      const thigh = lowest(haunch, 0.5, 0.5, 0, cy, 2.1 * m.R, ang / 2);
      assert.ok(thigh < 2, `${hair} ${pose}: thigh ${thigh.toFixed(1)} units below the floor`);
    }
  }
});

test('shipped art keeps its palette: pink only on noses and inner ears, no dark outline', () => {
  const keys = Object.keys(ANCHORS).concat(['long/haunch', 'long/tail', 'long/ruff', 'long/paw-tucked',
    'short/haunch', 'short/tail', 'short/paw-tucked']);
  for (const key of keys) {
    const { data } = load(key);
    let pink = 0;
    let dark = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b, a] = data.subarray(i, i + 4);
      if (a > SOLID && r - g > 28 && r - b > 18) pink++;
      if (a > 200 && Math.min(r, g, b) < 150) dark++;
    }
    const featured = /\/(head|ear)-/.test(key);
    assert.equal(pink > 0, featured, `${key}: ${pink} pink pixels`);
    assert.equal(dark, 0, `${key}: dark pixels`);
  }
});
