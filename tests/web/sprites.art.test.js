// The shipped part images, placed as the renderer places them: checks of the art itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { decodePng } from '../../art/render-parts.mjs';
import { metrics, solve } from '../../web/src/rig.js';
import { POSES, LOW } from '../../web/src/poses.js';
import { visibleBox } from '../../web/src/sprites.js';

const ASSETS = fileURLToPath(new URL('../../web/assets/parts/', import.meta.url));
const ANCHORS = JSON.parse(readFileSync(`${ASSETS}anchors.json`, 'utf8'));
const SOLID = 128;
const VISIBLE = 24;

const PART_KEYS = Object.keys(ANCHORS).concat(['long/haunch', 'long/tail', 'long/ruff', 'long/paw-tucked',
  'short/haunch', 'short/tail', 'short/paw-tucked']);

function load(key) {
  const img = decodePng(readFileSync(`${ASSETS}${key}.png`));
  return { ...img, box: visibleBox(img.data, img.w, img.h) };
}

// Lowest visible point of an image drawn w wide with (u0, v0) at (x0, y0), turned by ang: how
// far below the floor (y 0) the picture reaches, its soft edge and any faint fur included.
function lowest(img, u0, v0, x0, y0, w, ang) {
  const { box, data } = img;
  const h = w * box.h / box.w;
  const c = Math.cos(ang);
  const s = Math.sin(ang);
  let low = -Infinity;
  for (let x = box.x; x < box.x + box.w; x++) {
    for (let y = box.y + box.h - 1; y >= box.y; y--) {
      if (data[(y * img.w + x) * 4 + 3] <= VISIBLE) continue;
      const dx = ((x - box.x) / box.w - u0) * w;
      const dy = ((y - box.y + 1) / box.h - v0) * h;
      low = Math.max(low, y0 + dx * s + dy * c);
      break;
    }
  }
  return low;
}

// In a browser the floor is the top of the taskbar: whatever reaches below it marks the bar.
test('a lying cat rests on the floor: nothing of body or folded thigh shows below it', () => {
  for (const hair of ['long', 'short']) {
    const body = load(`${hair}/body`);
    const haunch = load(`${hair}/haunch`);
    const { hindHip, frontHip } = ANCHORS[`${hair}/body`];
    for (const pose of LOW) {
      const m = metrics({ hair });
      const p = POSES[pose](m);
      const { B } = solve(p, m);
      const bw = Math.hypot(B.rootF.x - B.rootH.x, B.rootF.y - B.rootH.y) / (frontHip[0] - hindHip[0]);
      const ang = Math.atan2(B.f.y, B.f.x);
      const belly = lowest(body, hindHip[0], hindHip[1], B.rootH.x, B.rootH.y, bw, ang);
      assert.ok(belly < 2.5, `${hair} ${pose}: belly ${belly.toFixed(1)} units below the floor`);
      if (p.haunch <= 0.5) continue;
      const cy = Math.min(B.H.y + 0.25 * m.R, -0.8 * m.R);
      const thigh = lowest(haunch, 0.5, 0.5, 0, cy, 2.1 * m.R, ang / 2);
      assert.ok(thigh < 2, `${hair} ${pose}: thigh ${thigh.toFixed(1)} units below the floor`);
    }
  }
});

// Every pixel that counts for a box (alpha above 24) lies within a few pixels of the solid
// picture: a box is filled by the cat's drawing and its soft edge, never by faint marks.
test('shipped art has no faint marks: every visible pixel is the soft edge of the picture', () => {
  const R = 6;
  for (const key of PART_KEYS) {
    const { w, h, data } = load(key);
    // solid pixels grown by R in both directions, rows then columns
    const near = new Uint8Array(w * h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        if (data[(y * w + x) * 4 + 3] <= SOLID) continue;
        for (let k = Math.max(0, x - R); k <= Math.min(w - 1, x + R); k++) near[y * w + k] = 1;
      }
    }
    const grown = new Uint8Array(w * h);
    for (let x = 0; x < w; x++) {
      for (let y = 0; y < h; y++) {
        if (!near[y * w + x]) continue;
        for (let k = Math.max(0, y - R); k <= Math.min(h - 1, y + R); k++) grown[k * w + x] = 1;
      }
    }
    let faint = 0;
    for (let i = 0; i < w * h; i++) if (data[i * 4 + 3] > VISIBLE && !grown[i]) faint++;
    assert.equal(faint, 0, `${key}: ${faint} faint pixels away from the picture`);
  }
});

test('shipped art keeps its palette: pink only on noses and inner ears, no dark outline', () => {
  for (const key of PART_KEYS) {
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
