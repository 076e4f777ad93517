// The shipped part images, placed as the renderer places them: checks of the art itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { decodePng, TARGET } from '../../art/render-parts.mjs';
import { metrics, solve } from '../../web/src/rig.js';
import { POSES } from '../../web/src/poses.js';
import { visibleBox, trimSize, trim, drawCatSprites, COMMON } from '../../web/src/sprites.js';
import { fakeCtx } from './helpers/fake-ctx.js';
import { pixelCanvas, fakeDocument } from './helpers/pixel-canvas.js';
import { partSet, drawnImages } from './helpers/part-set.js';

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

// The pictures' proportions and anchors that the renderer's widths and placements were tuned
// for: [trimmed w, trimmed h, anchors].
const TABLE = {
  'common/ear-fold': [320, 192, { attach: [0.5512, 0.9605] }],
  'common/ear-up': [296, 320, { attach: [0.5556, 0.9632] }],
  'common/head-flat': [320, 274, { earFar: [0.7964, 0.1964], earNear: [0.2774, 0.2024], eyeFar: [0.9338, 0.3304], eyeNear: [0.5064, 0.3452], noseTip: [0.7684, 0.506] }],
  'common/head-normal': [320, 260, { earFar: [0.7764, 0.2582], earNear: [0.3029, 0.2671], eyeFar: [0.887, 0.3739], eyeNear: [0.6106, 0.3828], noseTip: [0.8726, 0.6172] }],
  'long/body': [320, 156, { frontHip: [0.9171, 0.6085], hindHip: [0.2314, 0.6085] }],
  'long/haunch': [317, 320, {}],
  'long/leg-front-lower': [170, 320, { sole: [0.7701, 1.0859], upperJoint: [0.4828, 0.1411] }],
  'long/leg-front-upper': [200, 320, { lowerJoint: [0.5778, 0.9724], upperJoint: [0.5556, 0.1448] }],
  'long/leg-hind-lower': [197, 320, { sole: [0.78, 1.0859], upperJoint: [0.49, 0.1411] }],
  'long/leg-hind-upper': [200, 320, { lowerJoint: [0.5196, 0.9693], upperJoint: [0.5588, 0.1411] }],
  'long/paw-tucked': [320, 170, {}],
  'long/ruff': [320, 235, {}],
  'long/tail': [320, 83, {}],
  'short/body': [320, 145, { frontHip: [0.9171, 0.6084], hindHip: [0.2314, 0.6084] }],
  'short/haunch': [320, 291, {}],
  'short/leg-front-lower': [165, 320, { sole: [0.7738, 1.0859], upperJoint: [0.4881, 0.1411] }],
  'short/leg-front-upper': [168, 320, { lowerJoint: [0.5789, 0.9724], upperJoint: [0.5526, 0.1448] }],
  'short/leg-hind-lower': [173, 320, { sole: [0.7727, 1.0859], upperJoint: [0.4886, 0.1411] }],
  'short/leg-hind-upper': [204, 320, { lowerJoint: [0.5192, 0.9693], upperJoint: [0.5577, 0.1411] }],
  'short/paw-tucked': [320, 169, {}],
  'short/tail': [320, 48, {}],
};

test('every picture trims to its tuned proportions (2 px) and carries its anchors (0.01)', () => {
  assert.deepEqual(TARGET, TABLE, 'the art renderer aims at the same table');
  for (const [key, [w, h, anchors]] of Object.entries(TABLE)) {
    const size = trimSize(load(key).box);
    assert.ok(Math.abs(size.w - w) <= 2 && Math.abs(size.h - h) <= 2, `${key}: trimmed ${size.w} x ${size.h}, want ${w} x ${h}`);
    for (const [name, want] of Object.entries(anchors)) {
      const got = ANCHORS[key]?.[name];
      assert.ok(got && Math.abs(got[0] - want[0]) <= 0.01 && Math.abs(got[1] - want[1]) <= 0.01,
        `${key} ${name}: ${got}, want ${want}`);
    }
  }
});

// A part set with the shipped pictures of `real` and plain stand-ins for the rest.
function shippedSet(hair, real) {
  const set = partSet(hair, {});
  for (const [k, v] of Object.entries(ANCHORS)) {
    const [folder, name] = k.split('/');
    if (folder === 'common' || folder === hair) set.anchors[name] = v;
  }
  for (const name of real) {
    const { w, h, data } = decodePng(readFileSync(`${ASSETS}${COMMON.includes(name) ? 'common' : hair}/${name}.png`));
    const img = pixelCanvas(w, h);
    img.px = new Uint8ClampedArray(data);
    set.imgs[name] = trim(img);
  }
  return set;
}

// Cells of half a unit; the canvas is zoomed so that every picture is drawn from its full image.
const CELL = 0.5;
const ZOOM = 20;

// The picture pixel under device point (X, Y) of a recorded drawImage (either form), or null.
function pixelAt(d, X, Y) {
  const [img, ...rest] = d.args;
  const [sx, sy, sw, sh, dx, dy, dw, dh] = rest.length === 8 ? rest : [0, 0, img.width, img.height, ...rest];
  const [a, b, c, e, f, g] = d.m;
  const det = a * e - b * c;
  const u = ((e * (X - f) - c * (Y - g)) / det - dx) / dw;
  const v = ((-b * (X - f) + a * (Y - g)) / det - dy) / dh;
  if (u < 0 || u >= 1 || v < 0 || v >= 1) return null;
  return img.px[(Math.floor(sy + v * sh) * img.width + Math.floor(sx + u * sw)) * 4 + 3];
}

// Adds the cells that a recorded drawImage covers with pixels of alpha above `alpha`.
function cover(d, cells, alpha = VISIBLE) {
  const side = CELL * ZOOM;
  const [, ...rest] = d.args;
  const [dx, dy, dw, dh] = rest.length === 8 ? rest.slice(4) : rest;
  const [a, b, c, e, f, g] = d.m;
  const corners = [[dx, dy], [dx + dw, dy], [dx, dy + dh], [dx + dw, dy + dh]].map(([x, y]) => [a * x + c * y + f, b * x + e * y + g]);
  const xs = corners.map((p) => p[0]);
  const ys = corners.map((p) => p[1]);
  for (let i = Math.floor(Math.min(...xs) / side); i <= Math.max(...xs) / side; i++) {
    for (let j = Math.floor(Math.min(...ys) / side); j <= Math.max(...ys) / side; j++) {
      if (pixelAt(d, (i + 0.5) * side, (j + 0.5) * side) > alpha) cells.add(`${i},${j}`);
    }
  }
}

const ST = { t: 0, blink: 1, breathe: 0, look: { x: 0, y: 0 }, earTwitch: false, purr: 0, tongue: false, air: 0 };

// The renderer has no neck piece: unless the head (or the ruff behind it) overlaps the body or
// a front leg, the background shows between head and shoulders (it did in the short-haired sit).
test('the head overlaps the shoulders in every pose, for both hair lengths and leg lengths', () => {
  const undo = fakeDocument();
  try {
    for (const hair of ['long', 'short']) {
      const set = shippedSet(hair, ['body', 'leg-front-upper', 'leg-front-lower', 'head-normal', ...(hair === 'long' ? ['ruff'] : [])]);
      for (const legs of ['short', 'normal']) {
        const look = { coat: 'white', pattern: 'solid', hair, ears: 'up', legs, face: 'normal', eyeL: 'amber', eyeR: 'amber' };
        const m = metrics(look);
        for (const pose of Object.keys(POSES)) {
          const p = POSES[pose](m);
          const ctx = fakeCtx();
          ctx.scale(ZOOM, ZOOM);
          drawCatSprites(ctx, solve(p, m), p, m, look, ST, set);
          const head = new Set();
          const rest = new Set();
          for (const { name, d } of drawnImages(ctx, set)) {
            if (name === 'head-normal' || name === 'ruff') cover(d, head);
            else if (/^(body|leg-front-upper|leg-front-lower)$/.test(name)) cover(d, rest);
          }
          let shared = 0;
          for (const k of head) if (rest.has(k)) shared += CELL * CELL;
          // a few units squared: an overlap, not edges that touch
          assert.ok(shared >= 8, `${hair} hair, ${legs} legs, ${pose}: head and shoulders share ${shared} units squared`);
        }
      }
    }
  } finally {
    undo();
  }
});

// The tail is drawn behind the body and joins it only where the body's picture covers the
// tail's root: otherwise the tail's blunt end shows, or a gap opens, at the rump (it did in the
// short-haired stand, pounce, stretch and eat). Breathing stretches the body about its hip row,
// which moves the root within the picture, so both ends of a breath count.
test('the tail grows from the rump in every pose, for both hair lengths and leg lengths', () => {
  const undo = fakeDocument();
  const bad = [];
  try {
    for (const hair of ['long', 'short']) {
      const set = shippedSet(hair, ['body', 'tail']);
      for (const legs of ['short', 'normal']) {
        const look = { coat: 'white', pattern: 'solid', hair, ears: 'up', legs, face: 'normal', eyeL: 'amber', eyeR: 'amber' };
        const m = metrics(look);
        for (const pose of Object.keys(POSES)) {
          for (const breathe of [-0.035, 0.035]) {
            const p = POSES[pose](m);
            const rig = solve(p, m);
            const ctx = fakeCtx();
            ctx.scale(ZOOM, ZOOM);
            drawCatSprites(ctx, rig, p, m, look, { ...ST, breathe }, set);
            const drawn = drawnImages(ctx, set);
            const body = drawn.find(({ name }) => name === 'body').d;
            const at = `${hair} hair, ${legs} legs, ${pose}, breathing ${breathe}`;
            const root = pixelAt(body, rig.tail[0].x * ZOOM, rig.tail[0].y * ZOOM);
            if (!(root > SOLID)) bad.push(`${at}: the tail's root lies on body alpha ${root}`);
            const tail = new Set();
            const under = new Set();
            cover(body, under, SOLID);
            for (const { name, d } of drawn) if (name === 'tail') cover(d, tail, SOLID);
            let shared = 0;
            for (const k of tail) if (under.has(k)) shared += CELL * CELL;
            // more than the sliver of a tail end that only touches the rump
            if (shared < 6) bad.push(`${at}: tail and body share ${shared} units squared`);
          }
        }
      }
    }
  } finally {
    undo();
  }
  assert.deepEqual(bad, []);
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
